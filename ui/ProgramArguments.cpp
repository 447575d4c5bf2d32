#include "ui/ProgramArguments.h"

namespace quorvanel {

namespace {

constexpr int shownWithoutWindow = 0;
constexpr int cannotWrite = 1;
constexpr int usageError = 2;

constexpr const char* tryHelp = "Try 'quorvanel --help' for more information.\n";

constexpr const char* usage =
    "Usage: quorvanel [OPTION]... [FILE]\n"
    "Opens the Quorvanel window, which converts a Windows bitmap (BMP) into a baseline JPEG file at a\n"
    "quality of your choice. With FILE, the window starts with it as the bitmap to convert and its .jpg\n"
    "destination proposed; nothing is converted until Convertir is pressed.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform and -style, are taken too.\n"
    "Exit status: 0, or 2 for a usage error.\n";

bool isOption(const QString& argument)
{
    return argument.size() > 1 && argument.startsWith('-');
}

bool writes(std::FILE* stream, const QByteArray& text)
{
    return std::fwrite(text.constData(), 1, std::size_t(text.size()), stream) == std::size_t(text.size()) &&
           std::fflush(stream) == 0;
}

}  // namespace

ProgramArguments readProgramArguments(const QStringList& arguments)
{
    ProgramArguments read;
    QStringList files;
    bool optionsEnded = false;
    for (const QString& argument : arguments.mid(1)) {
        if (optionsEnded || !isOption(argument)) {
            files << argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return {ProgramArguments::Request::Help, {}, {}};
        } else if (argument == "--version") {
            return {ProgramArguments::Request::Version, {}, {}};
        } else if (read.problem.isEmpty()) {
            read.problem = QString("unknown option %1").arg(argument);
        }
    }
    if (read.problem.isEmpty() && files.size() > 1)
        read.problem = QString("only one FILE can be given, not '%1' too").arg(files.at(1));
    if (!read.problem.isEmpty())
        read.request = ProgramArguments::Request::UsageError;
    else
        read.file = files.value(0);
    return read;
}

int answerWithoutWindow(const ProgramArguments& arguments, std::FILE* out, std::FILE* err)
{
    switch (arguments.request) {
    case ProgramArguments::Request::Help:
        return writes(out, usage) ? shownWithoutWindow : cannotWrite;
    case ProgramArguments::Request::Version:
        return writes(out, "quorvanel " QUORVANEL_VERSION "\n") ? shownWithoutWindow : cannotWrite;
    case ProgramArguments::Request::UsageError:
        (void)writes(err, "quorvanel: " + arguments.problem.toLocal8Bit() + "\n" + tryHelp);
        return usageError;
    case ProgramArguments::Request::OpenWindow:
        break;
    }
    return shownWithoutWindow;
}

}  // namespace quorvanel
