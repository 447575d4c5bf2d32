#include "tests/support/Pictures.h"

#include <memory>
#include <utility>

#include "conversion/bmp/RowExpander.h"
#include "conversion/model/ByteSource.h"

namespace quorvanel::test {

std::vector<std::uint8_t> gradientRgb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                        static_cast<std::uint8_t>((x ^ y) & 0xFF)});
    return rgb;
}

std::vector<std::uint8_t> rgbOf(const TBitmap& bitmap)
{
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint8_t> bgr(std::size_t{bitmap.Width()} * 3);
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        expandRowToBgr(bitmap, y, bgr);
        for (std::size_t x = 0; x < bitmap.Width(); ++x)
            rgb.insert(rgb.end(), {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]});
    }
    return rgb;
}

TBitmap bitmapOver(const BitmapLayout& layout, ByteBuffer bytes)
{
    const std::size_t size = bytes.size();
    return TBitmap(layout, std::make_shared<const MemorySource>(std::move(bytes)), 0, size);
}

}  // namespace quorvanel::test
