// Fuzz target: a PNG stream, as a BMP file carries it, through the PNG boundary (libpng).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvanel::fuzz::decodePngStream(data, size);
    return 0;
}
