// quorvanel-convert: converts bitmap files to JPEG from the command line, through the same conversion
// as the window, and prints each failure as the window's error box would word it, after its source.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace quorvanel {

enum ExitStatus : int { AllConverted = 0, SomeFailed = 1, UsageError = 2 };

// The command's streams, with what the process knows about them.
struct CommandStreams {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    std::istream& in;            // standard input, for the source "-"
    std::ostream& out;           // standard output: the help and version texts, a JPEG for "-o -"
    std::ostream& err;           // failures and the progress line
    bool outIsTerminal = false;  // a JPEG is not written there
    bool errIsTerminal = false;  // the progress line is drawn there
    Clock now = std::chrono::steady_clock::now;
    std::function<std::size_t()> errColumns = [] { return std::size_t{0}; };  // the terminal's width, 0 unknown
    // Called once the batch's sources are found and planned, before any converts: the moment when a
    // test changes the files under a walk.
    std::function<void()> planned = {};
    // How often the progress line is brought up to date with the pictures under way; zero: only as
    // sources finish.
    std::chrono::milliseconds progressTick{0};
};

// `arguments` excludes the program name. Returns the process's exit status.
[[nodiscard]] int runConvertCommand(std::span<const std::string> arguments, const CommandStreams& streams);

// The same with an empty standard input and no terminal.
[[nodiscard]] int runConvertCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace quorvanel
