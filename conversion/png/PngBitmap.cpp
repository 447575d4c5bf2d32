#include "conversion/png/PngBitmap.h"

#include <memory>
#include <utility>

#include "conversion/png/PngBridge.h"

namespace quorvanel {

TBitmap decodePngBitmap(std::span<const std::uint8_t> stream)
{
    DecodedPng decoded;
    if (const Failure failure = decodePng(stream, decoded))
        throwFailure(failure);

    BitmapLayout layout;
    layout.width = decoded.width;
    layout.height = decoded.height;
    layout.topDown = true;
    layout.stride = std::size_t{decoded.width} * (decoded.alpha ? 4 : 3);
    layout.format = decoded.alpha ? PixelFormat::Masked32 : PixelFormat::Bgr24;
    if (decoded.alpha) {
        layout.blue = {0x000000FF, 0, 8};
        layout.green = {0x0000FF00, 8, 8};
        layout.red = {0x00FF0000, 16, 8};
        layout.alpha = {0xFF000000, 24, 8};
    }
    const std::size_t size = decoded.pixels.size();
    return TBitmap(layout, std::make_shared<const MemorySource>(std::move(decoded.pixels)), 0, size);
}

}  // namespace quorvanel
