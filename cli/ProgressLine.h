// The status line of a batch on a terminal: "3/10 converted, 4.2 pictures/s, 0:02 left", or with
// sources skipped as up to date "7/10 converted, 4 skipped, 4.2 pictures/s, 0:02 left", drawn over
// itself with a carriage return, at most ten times a second, lines printed above it, cleared at the end.
// The speed counts only the sources that were not skipped, and the time left assumes that none of the
// rest will be.
// Not thread-safe: the batch report calls it under its lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace quorvanel {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Draws "0/total converted" at once.
    ProgressLine(std::ostream& err, std::size_t total, Clock now);

    // `done` of the total have finished, `skipped` of them skipped, and the pictures under way add up to
    // `underWay` pictures more; redraws unless the last drawing is under 100 ms old, or all are done (the
    // line is about to go). Work under way shows as the share of the whole batch done, "(37%)".
    void update(std::size_t done, std::size_t skipped, double underWay = 0);

    // Prints a whole line where the status line was; the status line comes back with the next drawing.
    void printAbove(const std::string& line);

    void clear();

private:
    void draw(const std::string& status);

    std::ostream& err_;
    std::size_t total_;
    Clock now_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
    bool shown_ = false;
};

}  // namespace quorvanel
