#include "ui/window/ProgramArguments.h"

#include <QUrl>

#include <algorithm>
#include <array>

#include "ui/shared/SystemText.h"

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

// Qt's own options, which QGuiApplication, QApplication and the X11 platform take out of the arguments
// when they start; the line is read before that, so that a usage error needs no display. Qt takes each
// with one dash or two.
constexpr std::array qtOptionsWithValue{
    "-platform",  "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry", "-geometry", "-qwindowtitle",
    "-title",     "-qwindowicon",        "-icon",          "-session", "-display",         "-name",     "-style",
    "-stylesheet"};
constexpr std::array qtFlags{"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount", "-testability"};

QString singleDash(const QString& option)
{
    return option.startsWith("--") ? option.mid(1) : option;
}

bool listed(const auto& options, const QString& option)
{
    return std::any_of(options.begin(), options.end(), [&](const char* qt) { return option == QLatin1String(qt); });
}

// How many arguments a Qt option starting at `argument` spans: 2 with its value, 1 alone or as
// "-style=fusion", 0 when it is none of Qt's.
int qtOptionLength(const QString& argument)
{
    const QString option = singleDash(argument);
    if (listed(qtOptionsWithValue, option))
        return 2;
    if (listed(qtFlags, option) || option.startsWith("-qmljsdebugger=") ||
        listed(qtOptionsWithValue, option.section('=', 0, 0)))
        return 1;
    return 0;
}

// A FILE given as a file: URI of this machine (no host, or "localhost"), as file managers and some
// desktops pass files, is its path, percent-decoded; anything else is a path as it is.
QString filePath(const QString& argument)
{
    if (!argument.startsWith("file:", Qt::CaseInsensitive))
        return argument;
    const QUrl url(argument, QUrl::StrictMode);
    const bool onThisMachine = url.host().isEmpty() || url.host().compare("localhost", Qt::CaseInsensitive) == 0;
    if (!url.isValid() || !url.isLocalFile() || !onThisMachine || url.path().isEmpty())
        return argument;
    return url.path(QUrl::FullyDecoded);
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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !isOption(argument)) {
            files << argument;
        } else if (const int length = qtOptionLength(argument); length > 0) {
            i += length - 1;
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
        read.file = filePath(files.value(0));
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
        (void)writes(err, "quorvanel: " + messageBytes(arguments.problem) + "\n" + tryHelp);
        return usageError;
    case ProgramArguments::Request::OpenWindow:
        break;
    }
    return shownWithoutWindow;
}

}  // namespace quorvanel
