// Widens rows of a TBitmap to 8-bit blue-green-red, the form the encoder and the window's preview take.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/TBitmap.h"

namespace quorvanel {

// Writes `stored`, the stored bytes of one of `bitmap`'s rows, as width × 3 bytes (blue, green, red)
// into `bgr`, which must hold at least that many. Palette indices beyond the palette's defined entries
// read as black; channels of n bits scale to 0..255 as v × 255 / (2^n − 1) rounded to nearest; linear
// 64-bit channels are clamped to 0..1 and encoded with the sRGB curve; bytes the row does not have (the
// file did not hold them) read as 0. The colours then go through the bitmap's colour transform, if it
// has one, and an alpha channel is flattened onto its background.
void expandRowToBgr(const TBitmap& bitmap, std::span<const std::uint8_t> stored, std::span<std::uint8_t> bgr);

// The same for the pixels at `columns` (in increasing order) of the stored row, written one after
// another as columns.size() × 3 bytes into `bgr`: what sampling a row down needs, without widening the
// pixels between the columns.
void expandColumnsToBgr(const TBitmap& bitmap, std::span<const std::uint8_t> stored,
                        std::span<const std::uint32_t> columns, std::span<std::uint8_t> bgr);

// The same for row `rowFromTop` of `bitmap`, read on its own; throws what reading it fails with
// (EReadError for a file that shrank). To go through many rows, read them with one of the bitmap's
// row readers instead.
void expandRowToBgr(const TBitmap& bitmap, std::uint32_t rowFromTop, std::span<std::uint8_t> bgr);

// Scales an n-bit channel value to 8 bits, rounded to nearest (n from 1 to 32).
[[nodiscard]] std::uint8_t scaleChannel(std::uint32_t value, unsigned bits);

}  // namespace quorvanel
