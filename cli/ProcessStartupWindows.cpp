// The Windows side of ProcessStartup.h. A console control event (Ctrl+C, Ctrl+Break, the console
// window closed) comes on a thread of its own that the system starts: it plays the part the signal
// handler plays on Linux, and the part of the alarm as well, since it may simply wait.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>

#include "cli/ConsoleOutput.h"
#include "cli/ProcessStartup.h"
#include "conversion/files/TemporaryNames.h"
#include "conversion/model/WideText.h"

namespace quorvanel {
namespace {

std::atomic<bool> stopping{false};

// How long the work has to stop between rows before the process ends without waiting for it. Closing
// the console window leaves a process 5 seconds before the system ends it.
constexpr DWORD stopGraceMilliseconds = 1000;

// The status of a console program that Ctrl+C ended: what cmd and PowerShell show for one.
constexpr UINT stoppedStatus = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

[[noreturn]] void endStopped() noexcept
{
    removeTemporaryFilesInFlight();
    ::ExitProcess(stoppedStatus);
}

BOOL WINAPI stopOnControlEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;  // logoff and shutdown reach services only
    if (stopping.exchange(true))
        endStopped();  // a second event: no more waiting
    // The batch's report says nothing more but the lines of pictures that finished before the stop was
    // seen; the main thread ends the process once the work has stopped (endIfSignalled).
    ::Sleep(stopGraceMilliseconds);
    endStopped();
}

std::size_t consoleColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &console) == 0)
        return 0;
    return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
}

// A standard stream with no handle (a program started without one) is opened on NUL, for reading only:
// writing to standard output or error then fails as on a closed descriptor.
void fillMissingStandardStream(FILE* stream)
{
    const int fd = ::_fileno(stream);
    if (fd >= 0 && ::_get_osfhandle(fd) != -1)
        return;
    static_cast<void>(std::freopen("NUL", "rb", stream));
}

// Standard output and error write the console's UTF-16 when they are one, the bytes as they are when
// redirected.
std::ostream& standardStream(DWORD which, std::ostream& asBytes)
{
    if (!isConsole(::GetStdHandle(which)))
        return asBytes;
    static ConsoleStreamBuffer outConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
    static ConsoleStreamBuffer errConsole(::GetStdHandle(STD_ERROR_HANDLE));
    static std::ostream out(&outConsole);
    static std::ostream err(&errConsole);
    return which == STD_OUTPUT_HANDLE ? out : err;
}

}  // namespace

void prepareProcess()
{
    fillMissingStandardStream(stdin);
    fillMissingStandardStream(stdout);
    fillMissingStandardStream(stderr);
    // A JPEG on standard output and a bitmap on standard input are bytes: no CR before each LF, no end
    // at the first 0x1A.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // A process started with Ctrl+C ignored (a new process group's) is not called for it: it stays
    // ignored, as an ignored SIGINT does on Linux.
    ::SetConsoleCtrlHandler(stopOnControlEvent, TRUE);
}

std::vector<std::string> commandArguments(int, char**)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                               &::LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(utf8Of(wide.get()[i]));
    return arguments;
}

bool stopRequested() noexcept
{
    return stopping;
}

const std::atomic<bool>& stopSignalled() noexcept
{
    return stopping;
}

void endIfSignalled()
{
    if (stopping)
        endStopped();
}

CommandStreams standardStreams()
{
    const bool outIsConsole = isConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errIsConsole = isConsole(::GetStdHandle(STD_ERROR_HANDLE));
    CommandStreams streams{std::cin, standardStream(STD_OUTPUT_HANDLE, std::cout),
                           standardStream(STD_ERROR_HANDLE, std::cerr), outIsConsole, errIsConsole};
    streams.errColumns = consoleColumns;
    streams.progressTick = std::chrono::milliseconds(100);
    return streams;
}

}  // namespace quorvanel
