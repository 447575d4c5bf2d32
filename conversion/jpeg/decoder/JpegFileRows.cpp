#include "conversion/jpeg/decoder/JpegFileRows.h"

#include <system_error>
#include <utility>

#include "conversion/jpeg/decoder/LibjpegDecoder.h"

namespace quorvanel {

JpegFileRows::JpegFileRows(std::shared_ptr<const ByteSource> file, std::unique_ptr<JpegDecoder> opened, bool mirrored)
        : file_(std::move(file)), width_(opened->width()), height_(opened->height()), mirrored_(mirrored),
          opened_(std::move(opened))
{ }

JpegFileRows::~JpegFileRows() = default;

std::unique_ptr<JpegDecoder> JpegFileRows::takeOpenedDecoder() const noexcept
{
    try {
        const std::lock_guard lock(openedLock_);
        return std::move(opened_);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

std::unique_ptr<JpegDecoder> JpegFileRows::decoderFromTop(Failure& failure) const noexcept
{
    std::unique_ptr<JpegDecoder> decoder = takeOpenedDecoder();
    if (!decoder) {
        decoder.reset(new (std::nothrow) JpegDecoder(*file_));
        if (!decoder) {
            failure = {Failure::Kind::OutOfMemory, 0};
            return nullptr;
        }
        failure = decoder->readHeader();
        if (failure)
            return nullptr;
    }
    failure = decoder->start();
    if (failure)
        return nullptr;
    if (decoder->width() != width_ || decoder->height() != height_) {
        failure = {Failure::Kind::ReadError, 0};  // the file changed since its header was first read
        return nullptr;
    }
    return decoder;
}

bool JpegFileRowReader::row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept
{
    stored = {};
    if (failure_)
        return false;
    if (rowFromTop >= rows_.height())
        return true;
    return shownRow(rowFromTop, stored);
}

}  // namespace quorvanel
