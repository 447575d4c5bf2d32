// The memory this process may use, as Linux says: its address-space and data limits (rlimit), what it
// has mapped (/proc), the machine's memory; and glibc's heap arenas under a limit.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "conversion/model/MemoryBudget.h"

namespace quorvanel {
namespace {

// The bytes the process has mapped now (the first field of /proc/self/statm, in pages); 0 unknown.
std::uint64_t addressSpaceInUse() noexcept
{
    try {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        if (statm >> pages)
            return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    } catch (...) { }
    return 0;
}

std::uint64_t softLimit(int resource) noexcept
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uint64_t>::max();
    return limit.rlim_cur;
}

std::uint64_t physicalMemory() noexcept
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);  // below 2^64
}

}  // namespace

std::uint64_t processMemoryBudget() noexcept
{
    std::uint64_t room = physicalMemory();
    if (const std::uint64_t addressSpace = softLimit(RLIMIT_AS);
        addressSpace != std::numeric_limits<std::uint64_t>::max())
        room = std::min(room, addressSpace - std::min(addressSpace, addressSpaceInUse()));
    room = std::min(room, softLimit(RLIMIT_DATA));
    return room / 4 * 3;
}

void shareOneHeapUnderAddressLimit() noexcept
{
#ifdef M_ARENA_MAX
    if (softLimit(RLIMIT_AS) != std::numeric_limits<std::uint64_t>::max())
        (void)::mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace quorvanel
