// What the row sources of a JPEG source share: the file, the picture's size, whether rows are mirrored
// on their way out, and decoders of the file started from its top row. The first decoder started goes on
// from the one that read the header, so a stream, which cannot be read again, is read once. Their readers
// share how a row is asked for (JpegFileRowReader).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <span>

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

// What the readers of those rows share: rows below the picture read as nothing, and once one has failed
// every later one fails the same.
class JpegFileRowReader : public StoredRowReader {
public:
    [[nodiscard]] bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept final;
    [[nodiscard]] Failure failure() const noexcept final { return failure_; }

protected:
    explicit JpegFileRowReader(const JpegFileRows& rows) noexcept : rows_(rows) { }

    // Row `rowFromTop` of the picture as shown (within its height) into `stored`, or false with the
    // failure kept.
    [[nodiscard]] virtual bool shownRow(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept = 0;

    // A decoder of the file started at its top row, or null with the failure kept.
    [[nodiscard]] std::unique_ptr<JpegDecoder> decoderFromTop() noexcept { return rows_.decoderFromTop(failure_); }
    // Whether `status` is a success; a failure is kept.
    [[nodiscard]] bool succeeded(const Failure& status) noexcept
    {
        if (status)
            failure_ = status;
        return !status;
    }

private:
    const JpegFileRows& rows_;
    Failure failure_;
};

}  // namespace quorvanel
