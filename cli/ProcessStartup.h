// What quorvanel-convert does to its process before anything else, and what it does when told to stop.
//
// - Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no file the program opens
//   takes their numbers (and no message lands in a JPEG). Standard output and error are opened for
//   reading only: writing to them fails as it would on a closed descriptor, so that nothing written
//   there, a help text or a JPEG, is counted as written.
// - SIGPIPE is ignored: an output nobody reads any more is a write error, not the end of the batch.
// - SIGWINCH has the terminal's width read again, so that the progress line fits it.
// - SIGINT, SIGTERM and SIGHUP (unless the process started with them ignored) stop the batch: no
//   further source starts, the pictures under way stop between two rows or in the passes after their
//   last one (their conversions see the stop through stopSignalled()), every temporary file in flight
//   is removed, nothing more is printed but the lines of pictures written all the same (the batch's
//   report leaves off the rest), and the process ends by the same signal, so its parent sees why (a shell reports 128 +
//   the number). Should the work not have ended a second after the signal (a read that blocks), or should a second
//   stopping signal come, the temporary files are removed and the process ends at once.
//
// On Windows (ProcessStartupWindows.cpp) the same promises in that system's terms: the arguments are
// read from the UTF-16 command line; standard input and output are binary, and text for a console
// window goes to it as UTF-16; Ctrl+C, Ctrl+Break and closing the console window stop the batch as a
// stopping signal does, and the process then ends with the status of a program Ctrl+C ended
// (STATUS_CONTROL_C_EXIT, 0xC000013A); the progress line fits the console window's width, read at
// each drawing.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cli/ConvertCommand.h"

namespace quorvanel {

void prepareProcess();

// The arguments after the program's name, in UTF-8 (on Windows read again from the UTF-16 command
// line, which the narrow argv would give in the code page, losing what it cannot hold).
[[nodiscard]] std::vector<std::string> commandArguments(int argc, char** argv);

// Whether a stopping signal has come; the batch starts no further source then.
[[nodiscard]] bool stopRequested() noexcept;
// The same as the flag that conversions watch, set by the signal handler.
[[nodiscard]] const std::atomic<bool>& stopSignalled() noexcept;

// After the work: when a stopping signal came, removes the temporary files in flight and ends the
// process by that signal. Returns otherwise.
void endIfSignalled();

// The process's own standard streams, with whether standard output and error are terminals and the
// width of standard error's.
[[nodiscard]] CommandStreams standardStreams();

}  // namespace quorvanel
