// Fuzz target: an ICC profile through the colour-profile boundary (LittleCMS) and its transform.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvanel::fuzz::convertColourProfile(data, size);
    return 0;
}
