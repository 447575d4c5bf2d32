// quorvanel-convert: converts bitmap files to JPEG from the command line, through the same conversion
// as the window, and prints each failure as the window's error box would word it.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace quorvanel {

enum ExitStatus : int { AllConverted = 0, SomeFailed = 1, UsageError = 2 };

// `arguments` excludes the program name. Returns the process's exit status.
[[nodiscard]] int runConvertCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace quorvanel
