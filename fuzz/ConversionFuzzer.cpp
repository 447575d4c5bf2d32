// Fuzz target: the whole conversion of a BMP file into memory, reader and encoder, with the JPEG checked.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvanel::fuzz::convertBitmap(data, size);
    return 0;
}
