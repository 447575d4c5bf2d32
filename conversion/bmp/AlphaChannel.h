// The alpha channel of 16, 32 and 64-bit pixels: flattening a widened row onto a background, and the
// reader's check for pictures that declare alpha but never fill it.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/TBitmap.h"

namespace quorvanel {

// Blends each pixel of `bgr` (the widened colours of `storedRow`) onto `background` with its straight
// alpha a = A / max: round(c × a + background × (1 − a)), halves rounded up. Pixels past the stored
// bytes have alpha 0. For bitmaps whose layout carries alpha (TBitmap::hasAlpha).
void flattenAlpha(const BitmapLayout& layout, std::span<const std::uint8_t> storedRow, Colour background,
                  std::span<std::uint8_t> bgr);

// Whether every pixel's alpha is 0: such a file declared an alpha channel and left it unfilled, and is
// opaque. Reads every stored row once; throws what reading them fails with (EReadError).
[[nodiscard]] bool everyAlphaIsZero(const TBitmap& bitmap);

}  // namespace quorvanel
