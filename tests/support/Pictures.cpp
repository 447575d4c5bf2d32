/*
 * Makes test pictures by formula, wraps pixels as BMP files or bitmaps, and reads bitmaps back.
 * Plain pixel buffers here are red first, top row first, without padding; plainBmp24 reverses both
 * orders for storage, and rgbOf returns to the plain order, so its result can be compared byte by
 * byte with the pixels a file was made from.
 */
#include "tests/support/Pictures.h"

#include <memory>
#include <utility>

#include "conversion/bmp/RowExpander.h"
#include "conversion/model/ByteSource.h"
#include "tests/support/BmpBuilder.h"

namespace quorvanel::test {

// Red and green stay below 255: width 4 gives reds 0, 63, 127, 191.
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

std::vector<std::uint8_t> plainBmp24(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb,
                                     std::uint32_t xPelsPerMeter, std::uint32_t yPelsPerMeter)
{
    std::vector<std::vector<std::uint8_t>> storedRows;  // bottom row first, blue first
    // Tests before decrementing, so height 3 visits rows 2, 1, 0 and the unsigned counter ends the
    // loop correctly.
    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint8_t* pixel = rgb.data() + std::size_t{row} * width * 3;
        auto& stored = storedRows.emplace_back();
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3)
            stored.insert(stored.end(), {pixel[2], pixel[1], pixel[0]});
    }
    return BmpBuilder()
        .size(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))
        .bits(24)
        .rows(storedRows)
        // no resolution unless asked: the converter writes none without --keep-density
        .pixelsPerMetre(static_cast<std::int32_t>(xPelsPerMeter), static_cast<std::int32_t>(yPelsPerMeter))
        .build();
}

std::vector<std::uint8_t> gradientBmp(std::uint32_t width, std::uint32_t height)
{
    return plainBmp24(width, height, gradientRgb(width, height));
}

std::vector<std::uint8_t> rgbOf(const TBitmap& bitmap)
{
    std::vector<std::uint8_t> rgb;
    // One row of blue, green, red, reused for each row.
    std::vector<std::uint8_t> bgr(std::size_t{bitmap.Width()} * 3);
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        expandRowToBgr(bitmap, y, bgr);
        for (std::size_t x = 0; x < bitmap.Width(); ++x)
            rgb.insert(rgb.end(), {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]});
    }
    return rgb;
}

std::vector<std::uint8_t> busyRgb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    // Byte 7 is 259 mod 251 = 8. The sequence repeats after 251 bytes, which is no multiple of 3,
    // so repeats fall on different channels.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 37 % 251);
    return rgb;
}

TBitmap bitmapOver(const BitmapLayout& layout, ByteBuffer bytes)
{
    // Read before the move below, which may leave `bytes` empty.
    const std::size_t size = bytes.size();
    return TBitmap(layout, std::make_shared<const MemorySource>(std::move(bytes)), 0, size);
}

}  // namespace quorvanel::test
