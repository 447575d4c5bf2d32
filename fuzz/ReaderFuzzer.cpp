// Fuzz target: the BMP reader and the row expander.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvanel::fuzz::readAndExpand(data, size);
    return 0;
}
