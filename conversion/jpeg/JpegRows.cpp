#include "conversion/jpeg/JpegRows.h"

#include <new>
#include <utility>
#include <vector>

#include "conversion/Exceptions.h"
#include "conversion/jpeg/LibjpegBridge.h"

namespace quorvanel {
namespace {

RowFailure rowFailureOf(const CodecStatus& status)
{
    switch (status.kind) {
    case CodecStatus::Kind::OutOfMemory:
    case CodecStatus::Kind::OutputCannotGrow:
        return {RowFailure::Kind::OutOfMemory, 0};
    case CodecStatus::Kind::LibraryError:
        return {RowFailure::Kind::LibraryError, status.messageCode, status.libraryMessage};
    case CodecStatus::Kind::DataEndsEarly:
        return {RowFailure::Kind::ReadError, 0};
    case CodecStatus::Kind::Ok:
        break;
    }
    return {};
}

bool failed(const CodecStatus& status)
{
    return status.kind != CodecStatus::Kind::Ok;
}

class JpegRowReader final : public StoredRowReader {
public:
    explicit JpegRowReader(const JpegRows& rows) : rows_(rows), row_(std::size_t{rows.width()} * 3) {}

    bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
    {
        stored = {};
        if (failure_.kind != RowFailure::Kind::None)
            return false;
        if (rowFromTop >= rows_.height())
            return true;
        if (rowFromTop != current_) {
            if ((!decoder_ || rowFromTop < decoder_->nextRow()) && !restart())
                return false;
            while (decoder_->nextRow() <= rowFromTop) {
                if (!succeeded(decoder_->readRow(row_.data())))
                    return false;
            }
            current_ = rowFromTop;
            // The last row: the rest of the file must be there too.
            if (rowFromTop + 1 == rows_.height() && !succeeded(decoder_->finish()))
                return false;
        }
        stored = row_;
        return true;
    }

    RowFailure failure() const noexcept override { return failure_; }

private:
    // A new decoder, at the top row.
    bool restart() noexcept
    {
        decoder_.reset(new (std::nothrow) JpegDecoder(rows_.file()));
        current_ = noRow;
        if (!decoder_) {
            failure_ = {RowFailure::Kind::OutOfMemory, 0};
            return false;
        }
        if (!succeeded(decoder_->readHeader()) || !succeeded(decoder_->start()))
            return false;
        // The file changed since its header was first read.
        if (decoder_->width() != rows_.width() || decoder_->height() != rows_.height()) {
            failure_ = {RowFailure::Kind::ReadError, 0};
            return false;
        }
        return true;
    }

    bool succeeded(const CodecStatus& status) noexcept
    {
        if (failed(status))
            failure_ = rowFailureOf(status);
        return !failed(status);
    }

    static constexpr std::uint32_t noRow = UINT32_MAX;

    const JpegRows& rows_;
    std::vector<std::uint8_t> row_;
    std::unique_ptr<JpegDecoder> decoder_;
    std::uint32_t current_ = noRow;  // the row that row_ holds
    RowFailure failure_;
};

}  // namespace

JpegRows::JpegRows(std::shared_ptr<const ByteSource> file) : file_(std::move(file))
{
    JpegDecoder decoder(*file_);
    if (const CodecStatus status = decoder.readHeader(); failed(status))
        throwRowFailure(rowFailureOf(status));
    width_ = decoder.width();
    height_ = decoder.height();
}

std::unique_ptr<StoredRowReader> JpegRows::reader(std::uint32_t, std::uint32_t) const
{
    try {
        return std::make_unique<JpegRowReader>(*this);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
