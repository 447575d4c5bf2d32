// The memory this process may use, as Windows says: the machine's physical memory and, where the
// process runs in a job with a memory limit (the nearest Windows has to an address-space rlimit), what
// that limit leaves beside the memory the process has committed already. The heap of the C runtime has
// no per-thread arenas to share, so there is nothing to do before threads start.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <limits>

#include "conversion/model/MemoryBudget.h"

namespace quorvanel {
namespace {

std::uint64_t physicalMemory() noexcept
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0)
        return std::numeric_limits<std::uint64_t>::max();
    return status.ullTotalPhys;
}

std::uint64_t committedNow() noexcept
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                   sizeof counters))
        return 0;
    return counters.PrivateUsage;
}

// The least of the job's limits on this process's and on the whole job's committed memory; none when
// the process is in no job or its job sets neither.
std::uint64_t jobMemoryLimit() noexcept
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
        return std::numeric_limits<std::uint64_t>::max();
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    if ((limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0)
        limit = std::min<std::uint64_t>(limit, limits.ProcessMemoryLimit);
    if ((limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0)
        limit = std::min<std::uint64_t>(limit, limits.JobMemoryLimit);
    return limit;
}

}  // namespace

std::uint64_t processMemoryBudget() noexcept
{
    std::uint64_t room = physicalMemory();
    if (const std::uint64_t limit = jobMemoryLimit(); limit != std::numeric_limits<std::uint64_t>::max())
        room = std::min(room, limit - std::min(limit, committedNow()));
    return room / 4 * 3;
}

void shareOneHeapUnderAddressLimit() noexcept
{ }

}  // namespace quorvanel
