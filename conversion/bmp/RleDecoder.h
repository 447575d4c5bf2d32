// Decodes the run-length encoded pixels of 8 and 4-bit BMP files into a raster of 8-bit palette indices,
// and those of 24-bit OS/2 files into a raster of blue-green-red, bottom row first, as the encoded data
// runs. Whatever the data says, nothing is written outside the raster: pixels past the end of a row are
// dropped, a move past the top row ends decoding, and data that runs out ends it too. Malformed data is
// not reported; pixels never reached stay index 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/bmp/DecodedRaster.h"
#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

enum class RleFormat : std::uint8_t {
    Rle8,   // a pair repeats one index; absolute runs hold one index a byte
    Rle4,   // a pair alternates the two nibbles of its byte; absolute runs hold two indices a byte
    Rle24,  // OS/2: the RLE8 commands, with a pixel of three bytes (blue, green, red) where RLE8 has an index
};

// `width` and `height` must not be 0. Throws EOutOfMemory when the raster cannot be allocated or its size
// cannot be represented; the raster's pages (small ones) are only touched where pixels are written.
// Counts the rows it moves past in `progress`, and throws ConversionStopped at the next row once a stop
// is asked for.
[[nodiscard]] DecodedRaster decodeRle(std::span<const std::uint8_t> encoded, RleFormat format, std::uint32_t width,
                                      std::uint32_t height, ConversionProgress* progress = nullptr);

}  // namespace quorvanel
