#include "conversion/jpeg/JpegDecoding.h"

#include <memory>
#include <utility>

#include "conversion/Exceptions.h"
#include "conversion/jpeg/LibjpegBridge.h"

namespace quorvanel {

TBitmap decodeJpegBitmap(std::span<const std::uint8_t> stream)
{
    DecodedPicture decoded;
    const Failure status = decodeJpeg(stream, decoded);
    if (status)
        throwFailure(status);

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
