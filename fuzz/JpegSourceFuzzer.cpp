// Fuzz target: a JPEG source, decoded into a bitmap and encoded again, with both checked.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvanel::fuzz::convertJpegSource(data, size);
    return 0;
}
