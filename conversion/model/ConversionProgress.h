// How far one conversion has got, and the way to stop it, shared by the thread that converts and those
// that watch it (the window's progress bar, the command line's progress line, a signal handler).
//
// Work is counted in rows: every row the encoder reads, and before that every row of a picture decoded
// into a raster while it loads (run-length and Huffman data, JPEG and PNG streams inside a BMP file).
// The worker side only bumps relaxed atomics and reads the stop flag, once a row; the watchers only read
// the counts. A stop asked for ends the conversion at its next row with ConversionStopped, which is not
// a failure: the destination is left as it was.
//
// A conversion that runs beside others (a batch's jobs) also holds its picture's memory here, from the
// process's budget (MemoryBudget.h), until it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "conversion/model/MemoryBudget.h"

namespace quorvanel {

// Thrown where a conversion ends because a stop was asked for. Deliberately not an Exception: it has no
// text to show, and handlers of failures do not catch it by mistake.
class ConversionStopped : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "conversion stopped"; }
};

class ConversionProgress {
public:
    // A stop is also asked for whenever `alsoStop` (a whole batch's, set by a signal handler) is set.
    // The picture's memory is held from `memory` when one is given.
    explicit ConversionProgress(const std::atomic<bool>* alsoStop = nullptr, MemoryBudget* memory = nullptr)
            : alsoStop_(alsoStop), memory_(memory)
    { }
    ConversionProgress(const ConversionProgress&) = delete;
    ConversionProgress& operator=(const ConversionProgress&) = delete;

    // From any thread, and from a signal handler: the conversion ends at its next row.
    void requestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool stopRequested() const noexcept
    {
        return stop_.load(std::memory_order_relaxed) || (alsoStop_ && alsoStop_->load(std::memory_order_relaxed));
    }

    // Rows done and rows the work is known to have so far; the total grows as the work learns its size.
    // Only tests read the total: the work shows fraction().
    [[nodiscard]] std::uint64_t rowsDone() const noexcept { return done_.load(std::memory_order_relaxed); }
    [[nodiscard]] std::uint64_t rowsExpected() const noexcept { return expected_.load(std::memory_order_relaxed); }
    // Done out of expected, from 0 to 1; 0 while nothing is expected yet.
    [[nodiscard]] double fraction() const noexcept;

    // The worker side. At least `rows` more rows are to come after those done.
    void expectRows(std::uint64_t rows) noexcept;
    // `rows` more are done.
    void countRows(std::uint64_t rows = 1) noexcept { done_.fetch_add(rows, std::memory_order_relaxed); }
    // Counts as done every row up to `rows` in all (the rows a decoder skipped over, damaged data).
    void reachRows(std::uint64_t rows) noexcept;
    // Throws ConversionStopped when a stop was asked for.
    void throwIfStopped() const;
    // The picture costs `bytes` beyond a few rows: waits until the budget has them (MemoryHold::raiseTo),
    // and throws ConversionStopped when a stop is asked for meanwhile. Nothing without a budget.
    void holdMemory(std::uint64_t bytes);

private:
    std::atomic<bool> stop_{false};
    const std::atomic<bool>* alsoStop_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> expected_{0};
    MemoryHold memory_;  // taken by the converting thread alone
};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler asks for a stop");

// The same for a conversion that may have no progress to report to: does nothing without one.
inline void throwIfStopped(const ConversionProgress* progress)
{
    if (progress)
        progress->throwIfStopped();
}

// The same for holdMemory.
inline void holdMemory(ConversionProgress* progress, std::uint64_t bytes)
{
    if (progress)
        progress->holdMemory(bytes);
}

}  // namespace quorvanel
