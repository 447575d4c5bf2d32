/*
 * Keeps two row counters that raiseTo never lowers, and turns a requested stop into
 * ConversionStopped.
 */
#include "conversion/model/ConversionProgress.h"

#include <algorithm>

namespace quorvanel {
namespace {

// Raises `value` to at least `floor`.
void raiseTo(std::atomic<std::uint64_t>& value, std::uint64_t floor) noexcept
{
    std::uint64_t seen = value.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop also ends when another thread has already
    // raised the value far enough.
    while (seen < floor && !value.compare_exchange_weak(seen, floor, std::memory_order_relaxed)) { }
}

}  // namespace

double ConversionProgress::fraction() const noexcept
{
    const std::uint64_t expected = rowsExpected();
    if (expected == 0)
        return 0;
    return std::min(1.0, static_cast<double>(rowsDone()) / static_cast<double>(expected));
}

void ConversionProgress::expectRows(std::uint64_t rows) noexcept
{
    // With 100 rows done, 50 more raise the total to 150; a total already at 200 stays.
    raiseTo(expected_, rowsDone() + rows);  // rows are at most 2 × 2^31: no overflow
}

void ConversionProgress::reachRows(std::uint64_t rows) noexcept
{
    raiseTo(done_, rows);
}

void ConversionProgress::throwIfStopped() const
{
    if (stopRequested())
        throw ConversionStopped();
}

void ConversionProgress::holdMemory(std::uint64_t bytes)
{
    // False comes back only after a stop, never for too large a picture.
    if (!memory_.raiseTo(bytes, [this] { return stopRequested(); }))
        throw ConversionStopped();
}

}  // namespace quorvanel
