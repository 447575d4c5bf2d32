// The memory a process's conversions may hold at once, shared by the conversions that run side by side
// (a batch's jobs). A conversion holds its picture's cost (what its loader knows, from the headers,
// that decoding and encoding will hold for the whole picture) from the moment that is known until the
// conversion ends; one that finds too little left waits for others to let go. Jobs therefore wait for
// memory instead of failing for want of it, and a batch converts whenever each of its pictures would
// convert alone. What a conversion holds besides (a few rows, the libraries' tables, the encoded bytes)
// is not counted: the budget leaves room for it.
//
// Conversions are served in the order they asked, so a large picture is not passed over forever by
// small ones; one that costs more than the whole budget waits until it is alone and then runs.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace quorvanel {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t bytes) : total_(std::max<std::uint64_t>(bytes, 1)) { }
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    [[nodiscard]] std::uint64_t total() const noexcept { return total_; }

private:
    friend class MemoryHold;

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::uint64_t total_;
    std::uint64_t held_ = 0;
    std::deque<std::uint64_t> waiting_;  // the tickets of those waiting, in the order they asked
    std::uint64_t nextTicket_ = 0;
};

// What one conversion holds of a budget (nothing without one), given back when it goes.
class MemoryHold {
public:
    explicit MemoryHold(MemoryBudget* budget) noexcept : budget_(budget) { }
    MemoryHold(const MemoryHold&) = delete;
    MemoryHold& operator=(const MemoryHold&) = delete;
    ~MemoryHold();

    // Raises what is held to `bytes` (never lowers it), counted as the whole budget when above it. Holding nothing yet,
    // waits its turn and until `bytes` fit beside what the others hold, or nothing else is held; `stopped` is asked
    // every few milliseconds meanwhile, and a true answer ends the wait with nothing held. Holding some already, takes
    // the rest at once: waiting while holding could wait forever for another doing the same. Returns false when
    // stopped.
    [[nodiscard]] bool raiseTo(std::uint64_t bytes, const std::function<bool()>& stopped);

    [[nodiscard]] std::uint64_t held() const noexcept { return held_; }

private:
    MemoryBudget* budget_;
    std::uint64_t held_ = 0;
};

// The budget of this process: three quarters of the least of the address space its limit (RLIMIT_AS)
// leaves beside what the process has mapped already, its data limit (RLIMIT_DATA) and the machine's
// memory. The quarter kept aside is for what conversions hold beyond their pictures' counted cost.
[[nodiscard]] std::uint64_t processMemoryBudget() noexcept;

// Under an address-space limit, has the threads started from now on share the C library's one heap:
// each thread's own heap would set aside 64 MiB of address space before holding anything, room a
// picture converting on another thread may need. Before the threads start; nothing without a limit.
void shareOneHeapUnderAddressLimit() noexcept;

}  // namespace quorvanel
