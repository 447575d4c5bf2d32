// How a TBitmap's stored rows are had: through readers, one per thread, each with its own room. Rows of
// an uncompressed file are read from the open file in chunks as a reader asks for them (SourceRows);
// rows decoded from coded data come from a decoder of their own (a JPEG source's). Nothing here holds a
// whole picture unless its source does.
//
// Readers report failure instead of throwing, because the encoder asks for rows between calls into
// the JPEG library: the failure travels up as a status and is thrown once the library's objects are
// gone (throwFailure, Failure.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "conversion/model/ByteSource.h"
#include "conversion/model/Failure.h"

namespace quorvanel {

class StoredRowReader {
public:
    virtual ~StoredRowReader() = default;

    // Sets `stored` to the stored bytes of row `rowFromTop`: a stride's worth, fewer where the data ends
    // inside the row and none where it ends before it (what is missing reads as zeros). They stay valid
    // until the next call. False when the row cannot be had; failure() says why.
    [[nodiscard]] virtual bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept = 0;
    [[nodiscard]] virtual Failure failure() const noexcept = 0;

protected:
    StoredRowReader() = default;
};

class StoredRows {
public:
    virtual ~StoredRows() = default;

    // A reader meant for rows `firstRow` up to (not including) `endRow`, asked for from the top down. It
    // hands out any row, but others cost more, and must not outlive these rows. Safe to call from any
    // thread. Throws EOutOfMemory.
    [[nodiscard]] virtual std::unique_ptr<StoredRowReader> reader(std::uint32_t firstRow,
                                                                  std::uint32_t endRow) const = 0;

    // True when the rows come from a decoder that runs from the top: a reader that starts lower decodes
    // every row above first, so several readers on different bands cost far more than one.
    [[nodiscard]] virtual bool sequential() const noexcept { return false; }

protected:
    StoredRows() = default;
};

// Rows of `stride` bytes stored one after the other from `offset` in a source, the top row first or
// last, of which `available` bytes are present. A source held in memory hands rows out in place;
// otherwise each reader reads chunks of consecutive rows (bottom-up rows from the end backwards) into
// a buffer of its own of about `chunkBytes`.
class SourceRows final : public StoredRows {
public:
    struct Shape {
        std::uint32_t height = 0;
        std::size_t stride = 0;
        bool topDown = false;
    };
    static constexpr std::size_t defaultChunkBytes = std::size_t{256} << 10;

    // The caller has checked that stride × height does not overflow. A null source has no bytes.
    SourceRows(const Shape& shape, std::shared_ptr<const ByteSource> source, std::uint64_t offset,
               std::uint64_t available, std::size_t chunkBytes = defaultChunkBytes);

    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override;

    [[nodiscard]] const Shape& shape() const { return shape_; }
    [[nodiscard]] std::uint64_t available() const { return available_; }
    [[nodiscard]] const ByteSource* source() const { return source_.get(); }
    [[nodiscard]] std::uint64_t offset() const { return offset_; }
    [[nodiscard]] std::size_t chunkBytes() const { return chunkBytes_; }

    // Where stored row `rowFromTop` starts among the pixel bytes.
    [[nodiscard]] std::uint64_t rowStart(std::uint32_t rowFromTop) const;

private:
    Shape shape_;
    std::shared_ptr<const ByteSource> source_;
    std::uint64_t offset_ = 0;
    std::uint64_t available_ = 0;
    std::size_t chunkBytes_;
};

}  // namespace quorvanel
