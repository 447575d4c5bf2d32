// The window's command line, `quorvanel [OPTION]... [FILE]`: at most one FILE, which the window starts
// with as its source (as a file manager's "Open with" names it, also as a file: URI), and the two
// options that answer without a window, -h/--help and --version. The line is read before Qt starts, so
// that no answer needs a display; Qt's own options (-platform, -style...) and their values are passed
// over and left to Qt.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

namespace quorvanel {

struct ProgramArguments {
    enum class Request { OpenWindow, Help, Version, UsageError };
    Request request = Request::OpenWindow;
    QString file;     // OpenWindow: the file named, empty when none
    QString problem;  // UsageError: what is wrong
};

// Reads `arguments`, the program's name first. --help and --version win over anything else on the
// line; "--" ends the options. An unknown option or a second FILE is a usage error. A local file: URI
// becomes its path, percent-decoded.
[[nodiscard]] ProgramArguments readProgramArguments(const QStringList& arguments);

// Prints what a request other than OpenWindow asks for: the usage or the version on `out`; a usage
// error on `err`, in one line and a pointer to --help. Returns the exit status: 0, 2 for a usage error, and 1 when the
// text could not be written.
[[nodiscard]] int answerWithoutWindow(const ProgramArguments& arguments, std::FILE* out, std::FILE* err);

}  // namespace quorvanel
