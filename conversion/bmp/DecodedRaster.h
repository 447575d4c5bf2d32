// The raster a decoder of coded BMP pixels (run-length, Huffman 1D) fills: the picture in a stored form
// the row expander reads, bottom row first, its rows padded to 32-bit words.
#pragma once

#include <cstddef>

#include "conversion/model/ByteBuffer.h"

namespace quorvanel {

struct DecodedRaster {
    ByteBuffer pixels;       // RLE8 and RLE4: an index a byte; RLE24: three bytes a pixel; Huffman 1D: a bit
    std::size_t stride = 0;  // a row's bytes rounded up to a multiple of 4
};

}  // namespace quorvanel
