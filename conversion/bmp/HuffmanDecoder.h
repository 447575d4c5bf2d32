// Decodes the Huffman 1D pixels of 1-bit OS/2 bitmaps (compression 3 with an OS/2 2.x header): CCITT
// T.4 modified Huffman, as fax machines send it, into a raster of 1-bit indices, bottom row first.
//
// Each row is runs of alternating colour, starting with a white run (possibly empty), each run a chain of
// make-up codes and one terminating code. White pixels are index 0 and black ones index 1; the bitmap's
// colour table gives their colours. Bits are read most significant first. An EOL code (eleven or more
// zero bits, then a one) may stand before any row and is skipped, zero fill bits before it included, so
// data with or without EOLs decodes alike. Like the run-length decoder it reports no damage: a run that
// overshoots the row is cut at the row's end, and an invalid code or the end of the data ends decoding,
// leaving the pixels not reached at index 0.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/bmp/DecodedRaster.h"
#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

// `width` and `height` must not be 0. Throws EOutOfMemory when the raster cannot be allocated. The
// raster's rows are 1-bit indices, most significant bit first, padded to 32-bit words. Counts each row
// decoded in `progress`, and throws ConversionStopped before the next row once a stop is asked for.
[[nodiscard]] DecodedRaster decodeHuffman1D(std::span<const std::uint8_t> encoded, std::uint32_t width,
                                            std::uint32_t height, ConversionProgress* progress = nullptr);

}  // namespace quorvanel
