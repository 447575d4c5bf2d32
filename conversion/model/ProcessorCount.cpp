#include "conversion/model/ProcessorCount.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace quorvanel {

unsigned usableProcessors() noexcept
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    // A mask larger than cpu_set_t holds (more than 1024 processors): count them all.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quorvanel
