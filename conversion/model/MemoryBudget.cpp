#include "conversion/model/MemoryBudget.h"

#include <algorithm>
#include <chrono>

namespace quorvanel {
namespace {

// How often a conversion waiting for memory looks whether it was stopped: a signal handler cannot
// wake it.
constexpr std::chrono::milliseconds stopCheck{20};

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

}  // namespace quorvanel
