// The window program's line as Qt strings, read before Qt starts, and where its answers without a window
// are written.
#pragma once

#include <QStringList>

namespace quorvanel {

// The arguments, the program's name first: on Linux argv in the locale's encoding; on Windows the UTF-16
// line the system keeps (argv there is in the ANSI code page, which cannot hold every file name).
[[nodiscard]] QStringList programLine(int argc, char* argv[]);

// Before --help, --version or a usage error is written: a Windows program with a window has no console
// of its own, so its standard output and error reach the console it was started from, when there is one
// and they are not already redirected, and speak UTF-8 there. Nothing to do on Linux.
void reachStartingConsole();

}  // namespace quorvanel
