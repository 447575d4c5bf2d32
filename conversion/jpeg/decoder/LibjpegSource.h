// Where libjpeg reads a file from: a source manager over a ByteSource, and bytes a caller holds as a
// ByteSource. The callbacks run inside a decoder's session and report the end of the data as the
// library's own sources do.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <span>

#include <jpeglib.h>

#include "conversion/model/ByteSource.h"

namespace quorvanel {

// Hands the library the file's bytes: a source held in memory all at once, any other a buffer's worth
// at a time. Where the data ends, or cannot be read (a file that shrank), the library is told the file
// ended early (the warning that ends decoding) and given an end-of-image marker, as its own sources do.
struct SourceReader {
    jpeg_source_mgr library;  // first member: the library hands back a pointer to it
    const ByteSource* file = nullptr;
    std::uint64_t offset = 0;  // of the next byte not yet handed over
    std::array<JOCTET, std::size_t{64} << 10> buffer;
};

// Fills in `reader` to hand the library the bytes of `file`, which must outlive it.
void prepareSourceReader(SourceReader& reader, const ByteSource& file);

// Stands for bytes that the caller keeps for as long as they are decoded.
class BorrowedBytes final : public ByteSource {
public:
    explicit BorrowedBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) { }
    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override
    {
        if (offset > bytes_.size() || into.size() > bytes_.size() - offset)
            return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }
    std::span<const std::uint8_t> resident() const noexcept override { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace quorvanel
