// What the command asks of the system about a destination before the batch starts. POSIX calls in
// DestinationChecks.cpp, Windows ones in DestinationChecksWindows.cpp.
#pragma once

#include <optional>
#include <string>

namespace quorvanel {

// Whether the path names a terminal (/dev/tty, /dev/stdout on one; CON or CONOUT$ on Windows): -o
// naming one is refused as standard output on one is.
[[nodiscard]] bool namesATerminal(const std::string& path);

// Why a path cannot be -d's folder: the system's reason when it is missing or not a folder.
[[nodiscard]] std::optional<std::string> unusableFolder(const std::string& path);

}  // namespace quorvanel
