// PNG streams as bitmaps: the pixels of a PNG inside a BMP file.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/TBitmap.h"

namespace quorvanel {

// Decodes a PNG stream into a top-down bitmap that owns its pixels: 24-bit, or 32-bit with an alpha mask
// when the stream has transparency. Throws EInvalidGraphic "Bitmap image is not valid" for a stream that
// does not decode, EOutOfMemory.
[[nodiscard]] TBitmap decodePngBitmap(std::span<const std::uint8_t> stream);

}  // namespace quorvanel
