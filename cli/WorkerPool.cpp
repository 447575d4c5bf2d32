#include "cli/WorkerPool.h"

#include <exception>
#include <thread>
#include <vector>

namespace quorvanel {

void runOnWorkers(unsigned workers, const std::function<void()>& work)
{
    std::vector<std::jthread> helpers;
    try {
        helpers.reserve(workers > 1 ? workers - 1 : 0);
        for (unsigned started = 1; started < workers; ++started)
            helpers.emplace_back(work);
    } catch (const std::exception&) {
        // std::system_error from the thread, or std::bad_alloc: the helpers that did start suffice.
    }
    work();
}  // the helpers join here

}  // namespace quorvanel
