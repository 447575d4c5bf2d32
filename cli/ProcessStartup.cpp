#include "cli/ProcessStartup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>

#include "conversion/files/TemporaryNames.h"

namespace quorvanel {
namespace {

constexpr int stoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> stopping{false};
std::atomic<int> stoppingSignal{0};  // the first that came
static_assert(std::atomic<bool>::is_always_lock_free, "read and written by a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");

// How long the work has to stop between rows before the process ends without waiting for it.
constexpr unsigned stopGraceSeconds = 1;

// The terminal's width is read at the first drawing and again after each SIGWINCH.
std::atomic<bool> resized{true};
std::atomic<std::size_t> errColumns{0};

extern "C" void noteResize(int)
{
    resized = true;
}

std::size_t terminalColumns()
{
    if (resized.exchange(false)) {
        winsize size{};
        errColumns = ::ioctl(2, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    }
    return errColumns;
}

void watchTerminalSize()
{
    struct sigaction resize { };
    resize.sa_handler = noteResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, nullptr);
}

void fillClosedStandardDescriptors()
{
    for (const int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {  // the lowest free number: fd itself, unless a lower one was free too
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Removes the temporary files in flight and ends the process by `signal`, now with its default action.
// Async-signal-safe throughout.
[[noreturn]] void endBySignal(int signal)
{
    removeTemporaryFilesInFlight();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::_exit(128 + signal);
}

// The work did not stop in time after the signal.
extern "C" void endAfterGrace(int)
{
    endBySignal(stoppingSignal);
}

// Async-signal-safe throughout.
extern "C" void stopOnSignal(int signal)
{
    int none = 0;
    if (!stoppingSignal.compare_exchange_strong(none, signal))
        endBySignal(none);  // a second signal: no more waiting
    stopping = true;
    // The batch's report says nothing more but the lines of pictures that finished before the stop was
    // seen: the failures that follow from the stop are not news.
    struct sigaction grace { };
    grace.sa_handler = endAfterGrace;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
    ::alarm(stopGraceSeconds);
}

void installStopHandlers()
{
    struct sigaction stop { };
    stop.sa_handler = stopOnSignal;
    sigemptyset(&stop.sa_mask);
    for (const int signal : stoppingSignals)
        sigaddset(&stop.sa_mask, signal);
    for (const int signal : stoppingSignals) {
        struct sigaction previous { };
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &stop, nullptr);
    }
}

}  // namespace

void prepareProcess()
{
    fillClosedStandardDescriptors();
    ::signal(SIGPIPE, SIG_IGN);
    installStopHandlers();
    watchTerminalSize();
}

std::vector<std::string> commandArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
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
    if (const int signal = stoppingSignal; signal != 0)
        endBySignal(signal);
}

CommandStreams standardStreams()
{
    CommandStreams streams{std::cin, std::cout, std::cerr, ::isatty(1) == 1, ::isatty(2) == 1};
    streams.errColumns = terminalColumns;
    streams.progressTick = std::chrono::milliseconds(100);
    return streams;
}

}  // namespace quorvanel
