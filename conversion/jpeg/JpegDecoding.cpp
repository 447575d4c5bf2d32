#include "conversion/jpeg/JpegDecoding.h"

#include <memory>
#include <utility>

#include "conversion/Exceptions.h"

namespace quorvanel {

void throwCodecFailure(const CodecStatus& status)
{
    switch (status.kind) {
    case CodecStatus::Kind::OutputCannotGrow:
        throw EStreamError();
    case CodecStatus::Kind::OutOfMemory:
        throw EOutOfMemory();
    case CodecStatus::Kind::DataEndsEarly:
        throw EReadError();
    case CodecStatus::Kind::LibraryError:
    case CodecStatus::Kind::Ok:
        break;
    }
    throw EJPEG(status.messageCode, status.libraryMessage.data());
}

TBitmap decodeJpegBitmap(std::span<const std::uint8_t> stream)
{
    DecodedPicture decoded;
    const CodecStatus status = decodeJpeg(stream, decoded);
    if (status.kind != CodecStatus::Kind::Ok)
        throwCodecFailure(status);

    BitmapLayout layout;
    layout.width = decoded.width;
    layout.height = decoded.height;
    layout.format = PixelFormat::Bgr24;
    layout.topDown = true;
    layout.stride = std::size_t{decoded.width} * 3;
    const std::size_t size = decoded.bgr.size();
    return TBitmap(layout, std::make_shared<const MemorySource>(std::move(decoded.bgr)), 0, size);
}

}  // namespace quorvanel
