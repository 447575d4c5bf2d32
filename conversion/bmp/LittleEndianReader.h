// The one way the BMP reader takes bytes from a file: little-endian values read front to back from the
// file's first bytes, each read checked against the end of the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/model/Exceptions.h"

namespace quorvanel {

// Reads little-endian values, front to back, from `bytes`: the first bytes of `length` (all of them when
// no length is given). Every read and step is checked against the length: running out throws
// EReadError, the file's own way of saying it ended too soon. Steps may go beyond the bytes held, but
// values are read only from them: a value beyond them throws EInvalidGraphic "Bitmap image is not
// valid" (a file whose headers lie that far in is no BMP form).
class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> bytes) : LittleEndianReader(bytes, bytes.size()) { }
    LittleEndianReader(std::span<const std::uint8_t> bytes, std::uint64_t length)
            : bytes_(bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), length)))),
              length_(length)
    { }

    [[nodiscard]] std::uint64_t position() const { return position_; }

    // The bytes held that are not read yet.
    [[nodiscard]] std::span<const std::uint8_t> remaining() const
    {
        return position_ < bytes_.size() ? bytes_.subspan(static_cast<std::size_t>(position_))
                                         : std::span<const std::uint8_t>{};
    }

    std::uint8_t u8() { return take(1)[0]; }

    std::uint16_t u16()
    {
        const auto b = take(2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }

    std::uint32_t u32()
    {
        const auto b = take(4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }

    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    void skip(std::uint64_t count) { (void)advance(count); }

    // A reader over the next `count` bytes, which this reader steps past.
    LittleEndianReader slice(std::uint64_t count)
    {
        const std::uint64_t start = advance(count);
        const std::span<const std::uint8_t> held =
            start < bytes_.size() ? bytes_.subspan(static_cast<std::size_t>(start)) : std::span<const std::uint8_t>{};
        return {held, count};
    }

private:
    // Steps `count` bytes on; returns where the step started.
    std::uint64_t advance(std::uint64_t count)
    {
        if (count > length_ - position_)
            throw EReadError();
        const std::uint64_t start = position_;
        position_ += count;
        return start;
    }

    std::span<const std::uint8_t> take(std::size_t count)
    {
        const std::uint64_t start = advance(count);
        if (start > bytes_.size() || count > bytes_.size() - start)
            throw EInvalidGraphic::invalidBitmap();
        return bytes_.subspan(static_cast<std::size_t>(start), count);
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
};

}  // namespace quorvanel
