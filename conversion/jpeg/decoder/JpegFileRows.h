// What the row sources of a JPEG source share: the file, the picture's size, whether rows are mirrored
// on their way out, and decoders of the file started from its top row. The first decoder started goes on
// from the one that read the header, so a stream, which cannot be read again, is read once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

#include "conversion/model/ByteSource.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/Failure.h"
#include "conversion/model/StoredRows.h"

namespace quorvanel {

class JpegDecoder;

class JpegFileRows : public StoredRows {
public:
    // Goes on from `opened`, a decoder of `file` that has read its header (the picture's size).
    JpegFileRows(std::shared_ptr<const ByteSource> file, std::unique_ptr<JpegDecoder> opened, bool mirrored);
    ~JpegFileRows() override;

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    [[nodiscard]] bool mirrored() const { return mirrored_; }
    [[nodiscard]] bool sequential() const noexcept override { return true; }

    // A decoder of the file started at its top row, or null with `failure` set: out of memory, damage
    // in the header, or a file whose picture size changed since its header was first read.
    [[nodiscard]] std::unique_ptr<JpegDecoder> decoderFromTop(Failure& failure) const noexcept;

protected:
    template <class Reader, class Rows>
    [[nodiscard]] static std::unique_ptr<StoredRowReader> readerOf(const Rows& rows)
    {
        try {
            return std::make_unique<Reader>(rows);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }

private:
    // The decoder that read the header, the first time it is asked for; null after, or when the lock
    // fails (a fresh decoder serves as well).
    [[nodiscard]] std::unique_ptr<JpegDecoder> takeOpenedDecoder() const noexcept;

    std::shared_ptr<const ByteSource> file_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool mirrored_ = false;
    mutable std::mutex openedLock_;
    mutable std::unique_ptr<JpegDecoder> opened_;
};

}  // namespace quorvanel
