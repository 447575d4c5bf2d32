/*
 * Serves the stored rows of a picture out of a byte source through one of two readers, chosen in
 * SourceRows::reader: one points into bytes already in memory, the other reads chunks into its own
 * buffer. Both turn a row number from the top into a byte position with rowStart and shorten the
 * row where the available bytes end. Each reader keeps a reference to the SourceRows that made it,
 * so that object must outlive the reader.
 */
#include "conversion/model/StoredRows.h"

#include <algorithm>
#include <new>
#include <utility>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// Rows of a source held in memory, handed out in place.
class ResidentRowReader final : public StoredRowReader {
public:
    ResidentRowReader(const SourceRows& rows, std::span<const std::uint8_t> pixels) : rows_(rows), pixels_(pixels) { }

    bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
    {
        stored = {};
        if (rowFromTop >= rows_.shape().height)
            return true;
        const std::uint64_t start = rows_.rowStart(rowFromTop);
        // With a stride of 12 and 30 bytes present, the row at 24 gets 6 bytes and the one at 36
        // stays empty.
        if (start < pixels_.size())
            stored = pixels_.subspan(
                static_cast<std::size_t>(start),
                static_cast<std::size_t>(std::min<std::uint64_t>(rows_.shape().stride, pixels_.size() - start)));
        return true;
    }

    Failure failure() const noexcept override { return {}; }

private:
    const SourceRows& rows_;
    std::span<const std::uint8_t> pixels_;
};

// Rows read from the source a chunk at a time: the rows from the one asked for down to the end of the
// reader's band, as many as fit the chunk, in one read of consecutive bytes.
class ChunkedRowReader final : public StoredRowReader {
public:
    ChunkedRowReader(const SourceRows& rows, std::uint32_t firstRow, std::uint32_t endRow)
            : rows_(rows), firstRow_(firstRow), endRow_(std::min(endRow, rows.shape().height))
    {
        // A chunk of 262144 bytes and a stride of 3000 give 87 rows. A row longer than the chunk
        // gives 0, which the clamp below raises to 1, and an empty band counts as 1 to keep the
        // clamp's bounds in order.
        const std::uint64_t fitting = rows.chunkBytes() / std::max<std::size_t>(rows.shape().stride, 1);
        const std::uint32_t band = endRow_ > firstRow_ ? endRow_ - firstRow_ : 1;
        rowsPerChunk_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(fitting, 1, band));
    }

    bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
    {
        stored = {};
        if (rowFromTop >= rows_.shape().height)
            return true;
        if (rowFromTop < chunkFirst_ || rowFromTop >= chunkEnd_) {
            if (!load(rowFromTop))
                return false;
        }
        const std::uint64_t start = rows_.rowStart(rowFromTop);
        if (start < rows_.available())
            stored = {buffer_.get() + (start - chunkStart_), static_cast<std::size_t>(std::min<std::uint64_t>(
                                                                 rows_.shape().stride, rows_.available() - start))};
        return true;
    }

    Failure failure() const noexcept override { return failure_; }

private:
    bool load(std::uint32_t rowFromTop) noexcept
    {
        // Forgets the old chunk first, so that after a failed read row() cannot take stale bytes
        // for the rows it wants.
        chunkFirst_ = chunkEnd_ = 0;
        // A row outside the band is still served, with its chunk bounded by the picture's height
        // instead.
        const std::uint32_t limit = rowFromTop >= firstRow_ && rowFromTop < endRow_ ? endRow_ : rows_.shape().height;
        const std::uint32_t count = std::min(rowsPerChunk_, limit - rowFromTop);
        const std::uint64_t a = rows_.rowStart(rowFromTop);
        const std::uint64_t b = rows_.rowStart(rowFromTop + count - 1);
        // Bottom-up rows lie backwards in the file: the chunk is the same bytes either way round.
        const std::uint64_t low = std::min(a, b);
        // Ten bottom-up rows of 100 bytes, rows 2 to 4 wanted: a is 700, b is 500, so bytes 500 to
        // 800 are read. With only 650 available the read stops there: row 4 is whole, row 3 has 50
        // bytes and row 2 none.
        const std::uint64_t high = std::min(std::max(a, b) + rows_.shape().stride, rows_.available());
        // A chunk wholly past the available bytes needs no read, but its rows are still recorded
        // as loaded and come back empty.
        if (low < high) {
            const std::uint64_t length = high - low;
            if (length > capacity_ && !grow(static_cast<std::size_t>(length)))
                return false;
            if (rows_.source() == nullptr ||
                !rows_.source()->readAt(rows_.offset() + low, {buffer_.get(), static_cast<std::size_t>(length)})) {
                failure_ = {Failure::Kind::ReadError, 0};
                return false;
            }
        }
        chunkStart_ = low;
        chunkFirst_ = rowFromTop;
        chunkEnd_ = rowFromTop + count;
        return true;
    }

    bool grow(std::size_t length) noexcept
    {
        // The old bytes are not copied, as load() is about to refill the buffer. The nothrow form
        // matters because an exception would end the program in a noexcept method.
        buffer_.reset(new (std::nothrow) std::uint8_t[length]);
        capacity_ = buffer_ ? length : 0;
        if (!buffer_)
            failure_ = {Failure::Kind::OutOfMemory, 0};
        return buffer_ != nullptr;
    }

    const SourceRows& rows_;
    const std::uint32_t firstRow_;
    const std::uint32_t endRow_;
    std::uint32_t rowsPerChunk_ = 1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::uint64_t chunkStart_ = 0;  // where the chunk's bytes start among the pixel bytes
    std::uint32_t chunkFirst_ = 0;  // the rows from the top that the chunk holds
    std::uint32_t chunkEnd_ = 0;
    Failure failure_;
};

}  // namespace

SourceRows::SourceRows(const Shape& shape, std::shared_ptr<const ByteSource> source, std::uint64_t offset,
                       std::uint64_t available, std::size_t chunkBytes)
        : shape_(shape), source_(std::move(source)), offset_(offset), available_(available), chunkBytes_(chunkBytes)
{
    const std::uint64_t held = source_ ? source_->size() : 0;
    // The offset is limited first so that the subtraction below cannot wrap: 1000 bytes held,
    // offset 54 and 2000 claimed leave 946 available.
    offset_ = std::min(offset_, held);
    available_ = std::min(available_, held - offset_);
}

std::uint64_t SourceRows::rowStart(std::uint32_t rowFromTop) const
{
    // The row must be below the height, or the bottom-up subtraction wraps.
    const std::uint32_t storedIndex = shape_.topDown ? rowFromTop : shape_.height - 1 - rowFromTop;
    return std::uint64_t{storedIndex} * shape_.stride;  // no overflow: checked by whoever built the shape
}

std::unique_ptr<StoredRowReader> SourceRows::reader(std::uint32_t firstRow, std::uint32_t endRow) const
{
    try {
        const std::span<const std::uint8_t> resident = source_ ? source_->resident() : std::span<const std::uint8_t>{};
        // With nothing available the in-place reader serves too, over an empty span, so no chunk
        // is ever read.
        if (!resident.empty() || available_ == 0)
            return std::make_unique<ResidentRowReader>(
                *this, resident.empty()
                           ? resident
                           : resident.subspan(static_cast<std::size_t>(offset_), static_cast<std::size_t>(available_)));
        return std::make_unique<ChunkedRowReader>(*this, firstRow, endRow);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
