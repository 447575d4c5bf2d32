// Pictures the tests make and read back: a smooth gradient, the pixels of a bitmap as red, green and
// blue, and a bitmap over bytes held in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/model/ByteBuffer.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel::test {

// A smooth picture, width × height × 3 bytes, top row first, red first: red grows to the right, green
// downwards, and blue is a fine pattern. JPEG coding keeps it close enough to compare decoders.
[[nodiscard]] std::vector<std::uint8_t> gradientRgb(std::uint32_t width, std::uint32_t height);

// Every pixel of `bitmap` widened as a conversion widens it, top row first, red first.
[[nodiscard]] std::vector<std::uint8_t> rgbOf(const TBitmap& bitmap);

// A bitmap of `layout` whose stored rows are `bytes`.
[[nodiscard]] TBitmap bitmapOver(const BitmapLayout& layout, ByteBuffer bytes);

}  // namespace quorvanel::test
