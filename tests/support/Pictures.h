// Pictures the tests make and read back: a smooth gradient, as pixels and as a BMP file, the pixels of a bitmap as red,
// green and blue, and a bitmap over bytes held in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/model/ByteBuffer.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel::test {

// A smooth picture, width × height × 3 bytes, top row first, red first: red grows to the right, green
// downwards, and blue is a fine pattern. JPEG coding keeps it close enough to compare decoders.
[[nodiscard]] std::vector<std::uint8_t> gradientRgb(std::uint32_t width, std::uint32_t height);

// A busy picture, width × height × 3 bytes: byte i is i × 37 mod 251, close to noise for JPEG coding,
// so that its files are many times larger than a smooth picture's.
[[nodiscard]] std::vector<std::uint8_t> busyRgb(std::uint32_t width, std::uint32_t height);

// `rgb` (width × height × 3, top row first, red first) as a 24-bit bottom-up BMP file with a 40-byte
// header and no resolution unless one is given: 54 header bytes, then rows of width × 3 bytes padded to 4.
[[nodiscard]] std::vector<std::uint8_t> plainBmp24(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint8_t>& rgb,
                                                   std::uint32_t xPelsPerMeter = 0, std::uint32_t yPelsPerMeter = 0);

// The gradient of gradientRgb as a plain 24-bit BMP file.
[[nodiscard]] std::vector<std::uint8_t> gradientBmp(std::uint32_t width, std::uint32_t height);

// Every pixel of `bitmap` widened as a conversion widens it, top row first, red first.
[[nodiscard]] std::vector<std::uint8_t> rgbOf(const TBitmap& bitmap);

// A bitmap of `layout` whose stored rows are `bytes`.
[[nodiscard]] TBitmap bitmapOver(const BitmapLayout& layout, ByteBuffer bytes);

}  // namespace quorvanel::test
