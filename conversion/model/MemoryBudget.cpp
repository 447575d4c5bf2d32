#include "conversion/model/MemoryBudget.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>

namespace quorvanel {
namespace {

// How often a conversion waiting for memory looks whether it was stopped: a signal handler cannot
// wake it.
constexpr std::chrono::milliseconds stopCheck{20};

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

MemoryHold::~MemoryHold()
{
    if (!budget_ || held_ == 0)
        return;
    {
        const std::lock_guard lock(budget_->mutex_);
        budget_->held_ -= held_;
    }
    budget_->changed_.notify_all();
}

bool MemoryHold::raiseTo(std::uint64_t wanted, const std::function<bool()>& stopped)
{
    if (!budget_)
        return true;
    MemoryBudget& budget = *budget_;
    // Whatever is held stays at most the whole budget: the sums below cannot overflow.
    const std::uint64_t bytes = std::min(wanted, budget.total_);
    if (bytes <= held_)
        return true;
    std::unique_lock lock(budget.mutex_);
    if (held_ != 0) {
        budget.held_ += bytes - held_;
        held_ = bytes;
        return true;
    }
    const std::uint64_t ticket = budget.nextTicket_++;
    budget.waiting_.push_back(ticket);
    const auto myTurn = [&] {
        return budget.waiting_.front() == ticket &&
               (budget.held_ == 0 || (budget.held_ <= budget.total_ && bytes <= budget.total_ - budget.held_));
    };
    while (!myTurn()) {
        if (stopped()) {
            std::erase(budget.waiting_, ticket);
            lock.unlock();
            budget.changed_.notify_all();  // the next in line may be served now
            return false;
        }
        budget.changed_.wait_for(lock, stopCheck);
    }
    budget.waiting_.pop_front();
    budget.held_ += bytes;
    held_ = bytes;
    lock.unlock();
    budget.changed_.notify_all();  // the next in line may fit beside this one
    return true;
}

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
