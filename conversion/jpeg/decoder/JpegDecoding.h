// A JPEG stream inside a BMP file as a bitmap (a JPEG source is decoded row by row instead: JpegRows.h).
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/ConversionProgress.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel {

// Decodes a JPEG stream into a top-down 24-bit bitmap that owns its pixels, counting its rows in
// `progress`. Throws EJPEG for data the library refuses, EReadError for a file or scan that ends early,
// EOutOfMemory, and ConversionStopped when a stop is asked for meanwhile.
[[nodiscard]] TBitmap decodeJpegBitmap(std::span<const std::uint8_t> stream, ConversionProgress* progress = nullptr);

}  // namespace quorvanel
