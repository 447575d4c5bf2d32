// How long the window's event loop takes to get something done, and how long it went without answering
// meanwhile: what the window benchmarks measure. A 1 ms timer ticks on the window's thread while the
// work runs; the longest gap between two ticks is the longest the window went without repainting or
// answering. Times are for printing, never for checking.
#pragma once

#include <QElapsedTimer>

#include <functional>

namespace quorvanel::bench {

struct EventLoopTiming {
    double milliseconds = 0;    // from the start until done
    double longestPauseMs = 0;  // the longest gap between two ticks of the 1 ms timer
    bool done = false;          // false when the limit passed first
};

// Runs `start` (which may itself run the event loop until its work ends), then the event loop until
// `done` holds or `limitMs` have passed, both timed from `clock`, which the caller started.
[[nodiscard]] EventLoopTiming timeEventLoop(const QElapsedTimer& clock, const std::function<void()>& start,
                                            const std::function<bool()>& done, int limitMs = 600000);

// The same from now.
[[nodiscard]] EventLoopTiming timeEventLoop(const std::function<void()>& start, const std::function<bool()>& done,
                                            int limitMs = 600000);

// Checks the program's arguments: at least `least` and at most `most` after its name; prints `usage`
// when they are not.
[[nodiscard]] bool argumentsFit(int argc, int least, int most, const char* usage);

}  // namespace quorvanel::bench
