// The status line of a batch on a terminal, "6/10: 3 converted, 1 failed, 2 skipped, 4.2 pictures/s,
// 0:02 left" (failed and skipped only when there are any; the speed once a picture was worked on),
// drawn over itself with a carriage return, at most ten times a second, lines printed above it. It is
// cut to the terminal's width, whole parts first, so that it never wraps (a wrapped line could not be
// drawn over). At the end it gives way to the summary, "422 converted, 2 failed, 10 skipped in 3.1 s",
// which stays.
// The speed counts the sources converted or failed, not the skipped ones, and the time left assumes
// that none of the rest will be skipped.
// Not thread-safe: the batch report calls it under its lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvanel {

// How the sources of a batch that have finished ended.
struct BatchCounts {
    std::size_t converted = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;

    [[nodiscard]] std::size_t done() const { return converted + failed + skipped; }
};

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Columns = std::function<std::size_t()>;  // the terminal's width; 0 when unknown

    // Draws "0/total: 0 converted" at once.
    ProgressLine(std::ostream& err, std::size_t total, Clock now, Columns columns);

    // Redraws with these counts unless the last drawing is under 100 ms old, or all are done (the
    // line is about to go).
    void update(const BatchCounts& counts);

    // Prints a whole line where the status line was; the status line comes back with the next drawing.
    void printAbove(const std::string& line);

    // Replaces the status line with the summary of the batch.
    void finish(const BatchCounts& counts);

    // The parts of the status line `seconds` into the batch, in the order they are given up when the
    // width is short.
    [[nodiscard]] std::vector<std::string> statusParts(const BatchCounts& counts, double seconds) const;

    // The parts joined by ", " as far as they fit in `width` columns less one (the last column would
    // wrap on some terminals); the first part is cut when even it does not fit. No limit for a width of 0.
    [[nodiscard]] static std::string fitted(const std::vector<std::string>& parts, std::size_t width);

private:
    void draw(const std::string& status);

    std::ostream& err_;
    std::size_t total_;
    Clock now_;
    Columns columns_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
    bool shown_ = false;
};

}  // namespace quorvanel
