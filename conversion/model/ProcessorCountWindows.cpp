// Windows: the processors of the process's affinity mask (set by `start /affinity` or a job), within
// its processor group; all active processors where the mask cannot be read.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "conversion/model/ProcessorCount.h"

namespace quorvanel {

unsigned usableProcessors() noexcept
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    return std::max<unsigned>(1u, ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

}  // namespace quorvanel
