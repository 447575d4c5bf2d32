#include "conversion/jpeg/decoder/JpegDecoding.h"

#include <memory>
#include <utility>

#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

TBitmap decodeJpegBitmap(std::span<const std::uint8_t> stream, ConversionProgress* progress)
{
    DecodedPicture decoded;
    const Failure status = decodeJpeg(stream, decoded, JpegWarnings::Tolerated, progress);
    if (status) {
        throwIfStopped(progress);
        throwFailure(status);
    }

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
