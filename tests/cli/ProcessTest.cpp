// quorvanel-convert as a process: what its start-up does about closed descriptors, broken pipes and
// signals, threads that cannot start, other processes' files, and the progress line on a real
// terminal. Each test runs the built program as a child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "cli/ProcessStartup.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/StoredRows.h"
#include "conversion/model/TBitmap.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::ProgramResult;
using test::ProgramSetup;
using test::readFileBytes;
using test::RunningProgram;
using test::TempDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

const std::string program = QUORVANEL_CONVERT_PROGRAM;
const Bytes earlierContent{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
constexpr int skipExit = 77;  // what a child's set-up exits with when it cannot be made here

std::string writeBmp(const TempDir& folder, const std::string& name, std::uint32_t width = 12,
                     std::uint32_t height = 10)
{
    std::mt19937 noise(width * 31 + height);
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    for (auto& sample : rgb)
        sample = static_cast<std::uint8_t>(noise());
    test::writePlainBmp24(folder.file(name), width, height, rgb);
    return folder.file(name);
}

// Puts the write end of a pipe nobody reads on `fd`.
void pipeWithoutReaderOn(int fd)
{
    int ends[2];
    if (::pipe(ends) != 0)
        ::_exit(skipExit);
    ::close(ends[0]);
    ::dup2(ends[1], fd);
}

std::string asText(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::vector<std::string> temporaryFilesIn(const TempDir& folder)
{
    std::vector<std::string> found;
    for (const auto& name : folder.entries())
        if (name.rfind(".quorvanel-", 0) == 0)
            found.push_back(name);
    return found;
}

// --- Start-up ------------------------------------------------------------------------------------

std::string descriptorTarget(pid_t pid, int fd)
{
    std::error_code missing;
    const auto target =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), missing);
    return missing ? "" : target.string();
}

// With 1 and 2 closed, the first files the program opened would take their numbers, and its messages
// would land inside them. It opens /dev/null on them first thing; here it is caught waiting for input.
TEST(Process, ClosedStandardDescriptorsAreFilledBeforeAnythingElse)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    RunningProgram running(program, {.arguments = {"-o", folder.file("casa.jpg"), "-"},
                                     .input = asText(readFileBytes(source)),
                                     .closedDescriptors = {1, 2}});
    const auto started = [&] {
        std::error_code notYet;
        return std::filesystem::read_symlink("/proc/" + std::to_string(running.pid()) + "/exe", notYet) ==
               std::filesystem::canonical(program);
    };
    // A runtime that starts before main (the sanitizers') may briefly hold 1 or 2 for files of its own,
    // so the descriptors are watched until the program is waiting: a file of the program's that took
    // either number would keep it, and the wait would run out.
    const auto onNull = [&](int fd) { return descriptorTarget(running.pid(), fd) == "/dev/null"; };
    EXPECT_TRUE(waitFor([&] { return started() && onNull(1) && onNull(2); }, std::chrono::seconds(5)))
        << "1: " << descriptorTarget(running.pid(), 1) << ", 2: " << descriptorTarget(running.pid(), 2);
    const ProgramResult result = running.finish();
    EXPECT_TRUE(result.exitedWith(0)) << result.describe();
    EXPECT_EQ(readFileBytes(folder.file("casa.jpg")), test::cjpegBytes(source, 60, test::otherJpegForm("optimized")));
}

struct OutputCase {
    const char* name;
    ProgramSetup setup;

    friend void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }
};

class UnwritableOutput : public testing::TestWithParam<OutputCase> { };

// The help and version texts, or a JPEG, that cannot be written make the exit status say so; a closed
// pipe does not kill the program.
TEST_P(UnwritableOutput, HelpVersionAndJpegFail)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"},
          std::vector<std::string>{"-o", "-", source}}) {
        ProgramSetup setup = GetParam().setup;
        setup.arguments = arguments;
        const ProgramResult result = test::runProgram(program, setup);
        EXPECT_TRUE(result.exitedWith(1)) << arguments.front() << ": " << result.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Process, UnwritableOutput,
                         testing::Values(OutputCase{"Closed", {.closedDescriptors = {1}}},
                                         OutputCase{"Full",
                                                    {.inChild = [] { ::dup2(::open("/dev/full", O_WRONLY), 1); }}},
                                         OutputCase{"PipeWithoutReader", {.inChild = [] { pipeWithoutReaderOn(1); }}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Failure lines into a pipe nobody reads used to end the batch with SIGPIPE.
TEST(Process, ClosedErrorPipeNeverStopsTheBatch)
{
    TempDir folder;
    const std::string a = writeBmp(folder, "a.bmp");
    const std::string b = writeBmp(folder, "b.bmp");
    const ProgramResult result =
        test::runProgram(program, {.arguments = {"-j", "1", folder.file("falta1.bmp"), a, folder.file("falta2.bmp"), b},
                                   .inChild = [] { pipeWithoutReaderOn(2); }});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_EQ(readFileBytes(folder.file("a.jpg")), test::cjpegBytes(a, 60, test::otherJpegForm("optimized")));
    EXPECT_EQ(readFileBytes(folder.file("b.jpg")), test::cjpegBytes(b, 60, test::otherJpegForm("optimized")));
}

// --- Signals in a batch --------------------------------------------------------------------------

// "07.jpg"
std::string numbered(int i, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02d.%s", i, extension);
    return name;
}

struct SignalCase {
    int signal;
    bool replacesEarlierFiles;  // else every destination is new

    friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << sigabbrev_np(c.signal); }
};

class SignalInABatch : public testing::TestWithParam<SignalCase> { };

// The signal comes as soon as a temporary file can be seen in the folder, or else once a third of the
// batch is done. Afterwards every destination holds its earlier content (or nothing) or a whole JPEG,
// nothing else is in the folder, and nothing was printed but the failure known before and the -v line
// of each JPEG written, whenever it was written: a picture that stops leaves nothing, one that does not
// is reported as any other. A stopping signal is handled, even in the moment a replacing file has its
// temporary name; SIGKILL cannot be (nor its lines promised), but a new destination's file has no name
// at all until it is whole.
TEST_P(SignalInABatch, LeavesNoTemporaryFileAndLosesNothing)
{
    const auto [signal, replacing] = GetParam();
    TempDir folder;
    if (signal == SIGKILL) {
        const int unnamed = ::open(folder.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (unnamed < 0)
            GTEST_SKIP() << "no unnamed files on this file system: only a handled signal can clean up";
        ::close(unnamed);
    }
    const std::string first = writeBmp(folder, "00.bmp", 1200, 900);
    const Bytes jpeg = test::cjpegBytes(first, 95, test::otherJpegForm("optimized"));
    std::vector<std::string> arguments{"-v", "-q", "95", "-j", "2", folder.file("falta.bmp")};
    constexpr int count = 24;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            std::filesystem::copy_file(first, folder.file(numbered(i, "bmp")));
        if (replacing)
            writeFileBytes(folder.file(numbered(i, "jpg")), earlierContent);
        arguments.push_back(folder.file(numbered(i, "bmp")));
    }
    const auto converted = [&] {
        int done = 0;
        for (int i = 0; i < count; ++i) {
            std::error_code missing;
            const auto size = std::filesystem::file_size(folder.file(numbered(i, "jpg")), missing);
            if (!missing && size != earlierContent.size())
                ++done;
        }
        return done;
    };

    RunningProgram running(program, {.arguments = arguments});
    ASSERT_TRUE(waitFor([&] { return !temporaryFilesIn(folder).empty() || converted() >= count / 3; }));
    ::kill(running.pid(), signal);
    const ProgramResult result = running.finish();

    EXPECT_TRUE(result.killedBy(signal)) << result.describe();
    std::string printed = "quorvanel-convert: " + folder.file("falta.bmp") + ": Cannot open file " +
                          folder.file("falta.bmp") + " (No such file or directory)\n";
    EXPECT_EQ(temporaryFilesIn(folder), std::vector<std::string>{});
    EXPECT_LT(converted(), count);
    for (int i = 0; i < count; ++i) {
        const std::string name = numbered(i, "jpg");
        if (!replacing && !std::filesystem::exists(folder.file(name)))
            continue;
        const Bytes now = readFileBytes(folder.file(name));
        EXPECT_TRUE(now == jpeg || (replacing && now == earlierContent))
            << name << " holds " << now.size() << " other bytes";
        if (now == jpeg)
            printed += "quorvanel-convert: " + folder.file(numbered(i, "bmp")) + " -> " + folder.file(name) +
                       ", quality 95, " + std::to_string(jpeg.size()) + " bytes\n";
    }
    if (signal != SIGKILL) {
        EXPECT_EQ(result.err, printed);
    }
}

INSTANTIATE_TEST_SUITE_P(Process, SignalInABatch,
                         testing::Values(SignalCase{SIGINT, true}, SignalCase{SIGTERM, true}, SignalCase{SIGHUP, true},
                                         SignalCase{SIGTERM, false}, SignalCase{SIGKILL, false}),
                         [](const auto& paramInfo) {
                             return std::string(sigabbrev_np(paramInfo.param.signal)) +
                                    (paramInfo.param.replacesEarlierFiles ? "ReplacingFiles" : "MakingNewFiles");
                         });

// Rows of one grey level that raise `signal` in this process as they hand out the last row, once the
// encoder has asked for every row before it.
class SignalAtLastRow final : public StoredRows {
public:
    SignalAtLastRow(std::uint32_t height, std::size_t rowBytes, int signal)
            : height_(height), row_(rowBytes, 0x80), signal_(signal)
    { }

    std::unique_ptr<StoredRowReader> reader(std::uint32_t /*firstRow*/, std::uint32_t /*endRow*/) const override
    {
        return std::make_unique<Reader>(*this);
    }

private:
    class Reader final : public StoredRowReader {
    public:
        explicit Reader(const SignalAtLastRow& rows) : rows_(rows) { }
        bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
        {
            if (rowFromTop == rows_.height_ - 1)
                ::raise(rows_.signal_);
            stored = rows_.row_;
            return true;
        }
        Failure failure() const noexcept override { return {}; }

    private:
        const SignalAtLastRow& rows_;
    };

    std::uint32_t height_;
    Bytes row_;
    int signal_;
};

// The program's own signal handling, in a child: a SIGINT that comes as the encoder reads the last row
// of a progressive picture (whose scans are all coded after it) or of a baseline one stops the picture
// all the same, and its earlier JPEG stays.
TEST(Process, SignalAfterTheLastRowStillStopsThePicture)
{
    for (const bool progressive : {true, false}) {
        TempDir folder;
        const std::string destination = folder.file("picture.jpg");
        writeFileBytes(destination, earlierContent);
        const test::ChildOutcome outcome = test::runInChild(
            [&] {
                prepareProcess();
                BitmapLayout layout;
                layout.width = 640;
                layout.height = 480;
                layout.topDown = true;
                layout.stride = std::size_t{layout.width} * 3;
                ConversionProgress progress(&stopSignalled());
                TJPEGImage jpeg;
                jpeg.setSettings({.quality = 90, .progressive = progressive});
                jpeg.setProgress(&progress);
                jpeg.Assign(
                    TBitmap(layout, std::make_shared<const SignalAtLastRow>(layout.height, layout.stride, SIGINT)));
                try {
                    jpeg.SaveToFile(destination);
                } catch (const ConversionStopped&) {
                    return std::string("stopped");
                }
                return std::string("written");
            },
            false);
        ASSERT_TRUE(outcome.text) << outcome.whyNot;
        EXPECT_EQ(*outcome.text, "stopped") << (progressive ? "progressive" : "baseline");
        EXPECT_EQ(readFileBytes(destination), earlierContent);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.jpg"});
    }
}

// A stopping signal that was ignored when the program started (under nohup, in a background job) stays
// ignored: sent once the batch is under way, it changes nothing, and the whole batch converts.
TEST(Process, SignalIgnoredAtStartStaysIgnored)
{
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        TempDir folder;
        const std::string first = writeBmp(folder, "00.bmp", 800, 600);
        std::vector<std::string> arguments{"-j", "2"};
        constexpr int count = 12;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                std::filesystem::copy_file(first, folder.file(numbered(i, "bmp")));
            arguments.push_back(folder.file(numbered(i, "bmp")));
        }
        const auto converted = [&] {
            int done = 0;
            for (int i = 0; i < count; ++i)
                done += std::filesystem::exists(folder.file(numbered(i, "jpg"))) ? 1 : 0;
            return done;
        };

        RunningProgram running(program, {.arguments = arguments, .inChild = [signal] { ::signal(signal, SIG_IGN); }});
        ASSERT_TRUE(waitFor([&] { return converted() >= 1; })) << sigabbrev_np(signal);
        ::kill(running.pid(), signal);
        const ProgramResult result = running.finish();

        EXPECT_TRUE(result.exitedWith(0)) << sigabbrev_np(signal) << ": " << result.describe();
        EXPECT_EQ(converted(), count) << sigabbrev_np(signal);
    }
}

// Whether process `pid` catches `signal` (its handler is installed), from /proc.
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// A stopping signal that comes while the program waits for standard input, which is never closed,
// still ends it by that signal: a stop that waits for the work to end must not wait for the input.
TEST(Process, SignalEndsTheProgramWhileAReadBlocks)
{
    TempDir folder;
    RunningProgram running(program, {.arguments = {"-", "-o", folder.file("out.jpg")}});  // input not yet closed
    ASSERT_TRUE(waitFor([&] { return catches(running.pid(), SIGTERM); }));
    ::kill(running.pid(), SIGTERM);
    siginfo_t ended{};
    const auto exited = [&] {
        return ::waitid(P_PID, static_cast<id_t>(running.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid == running.pid();
    };
    EXPECT_TRUE(waitFor(exited, std::chrono::seconds(10)));  // not reaped: finish() does that
    const ProgramResult result = running.finish();
    EXPECT_TRUE(result.killedBy(SIGTERM)) << result.describe();
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// --- Threads and other processes' files ----------------------------------------------------------

// As nobody with a process limit of 1, no thread can start: the batch runs on the main thread alone.
// nobody runs a copy of the program in the test's folder, which it can reach wherever the build is.
TEST(Process, ThreadsThatCannotStartMeanFewerWorkers)
{
    TempDir folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    if (const std::string why = test::whyOthersCannotEnter(folder.path()); !why.empty())
        GTEST_SKIP() << "the user nobody could not run the program: " << why;
    const std::string copy = test::copyForEveryone(program, folder.path());
    std::vector<std::string> arguments{"-j", "8"};
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp"})
        arguments.push_back(writeBmp(folder, name));
    const ProgramResult result = test::runProgram(copy, {.arguments = arguments, .inChild = [] {
                                                             if (::geteuid() == 0 && !test::becomeNobody().empty())
                                                                 ::_exit(skipExit);
                                                             const rlimit one{1, 1};
                                                             ::setrlimit(RLIMIT_NPROC, &one);
                                                             // The leak checker of a sanitized build
                                                             // needs a thread of its own at exit.
                                                             ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
                                                         }});
    if (result.exitedWith(skipExit))
        GTEST_SKIP() << "needs to become the user nobody";
    EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
    EXPECT_EQ(temporaryFilesIn(folder), std::vector<std::string>{});
}

// Another process holding every temporary name this one would try for replacing a file: the conversion
// fails, and every one of that process's files stays. (The program's process ID is known in the child
// before exec, and its counter of names starts at 0.)
TEST(Process, AnotherProcesssTemporaryFilesAreNeverRemoved)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    writeFileBytes(folder.file("casa.jpg"), earlierContent);
    const std::string others = folder.path().string();
    const ProgramResult result = test::runProgram(
        program, {.arguments = {source}, .inChild = [others] {
                      for (int n = 0; n < 300; ++n) {
                          const std::string name =
                              others + "/.quorvanel-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
                          ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0644));
                      }
                  }});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_EQ(result.err,
              "quorvanel-convert: " + source + ": Cannot create file " + folder.file("casa.jpg") + " (File exists)\n");
    EXPECT_EQ(temporaryFilesIn(folder).size(), 300u);
    EXPECT_EQ(readFileBytes(folder.file("casa.jpg")), earlierContent);
}

// --- The progress line on a real terminal --------------------------------------------------------

struct TerminalRun {
    int waitStatus = 0;
    std::string shown;  // everything the terminal received
};

// Runs the program on a pseudo-terminal `columns` wide, calling `watch` with what it has shown so far
// after each read, and with the terminal's master side (to resize it) until `watch` returns true.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, unsigned short columns,
                          const std::function<bool(int terminal, const std::string& shown)>& watch = {})
{
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::alarm(test::childSeconds);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (child < 0)
        return run;
    bool watching = static_cast<bool>(watch);
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(terminal, chunk, sizeof chunk)) > 0) {  // ends with EIO once the child is gone
        run.shown.append(chunk, static_cast<std::size_t>(got));
        if (watching && watch(terminal, run.shown))
            watching = false;
    }
    ::close(terminal);
    ::waitpid(child, &run.waitStatus, 0);
    return run;
}

// The status drawings: what follows each "\r" up to "\x1b[K".
std::vector<std::string> drawings(const std::string& shown)
{
    std::vector<std::string> found;
    for (std::size_t start = shown.find('\r'); start != std::string::npos; start = shown.find('\r', start + 1)) {
        const std::size_t end = shown.find("\x1b[K", start);
        if (end != std::string::npos && shown.find_first_of("\r\n", start + 1) >= end && end > start + 1)
            found.push_back(shown.substr(start + 1, end - start - 1));
    }
    return found;
}

// Failures above the line, every drawing within the width less one column, the summary that stays.
TEST(Process, ProgressLineOnATerminalFitsItAndLeavesTheSummary)
{
    TempDir folder;
    const std::vector<std::string> sources{writeBmp(folder, "a.bmp"), folder.file("falta.bmp"),
                                           writeBmp(folder, "c.bmp")};
    std::vector<std::string> arguments{"-j", "1"};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    const TerminalRun run = runOnTerminal(arguments, 22);
    EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 1) << run.shown;
    EXPECT_EQ(run.shown.rfind("\r0/3: 0 converted\x1b[K", 0), 0u) << run.shown;
    EXPECT_NE(run.shown.find("\r\x1b[Kquorvanel-convert: " + sources[1] + ": Cannot open file " + sources[1] +
                             " (No such file or directory)\r\n"),
              std::string::npos)
        << run.shown;
    for (const std::string& drawing : drawings(run.shown))
        EXPECT_LE(drawing.size(), 21u) << drawing;
    std::string lastLine = run.shown.substr(run.shown.rfind('\n', run.shown.size() - 2) + 1);
    if (lastLine.starts_with("\r\x1b[K"))
        lastLine.erase(0, 4);  // the status line cleared
    EXPECT_TRUE(lastLine.starts_with("2 converted, 1 failed in ") && lastLine.ends_with(" s\r\n")) << run.shown;
}

// A terminal made narrower while a slow picture converts (after the width was read for the first
// drawing): the drawings that follow fit the new width, their first part cut and the rest given up
// (whether the last is drawn while the slow picture is under way or after it).
TEST(Process, ProgressLineFollowsATerminalResizedWhileItRuns)
{
    TempDir folder;
    const std::string slow = folder.file("lento.bmp");
    writeFileBytes(slow, BmpBuilder()
                             .size(8192, 8192)
                             .bits(8)
                             .compression(BmpBuilder::BI_RLE8)
                             .palette({0x336699})
                             .pixels({0, 1})
                             .build());
    const TerminalRun run = runOnTerminal({"-j", "1", slow, writeBmp(folder, "a.bmp"), writeBmp(folder, "c.bmp")}, 100,
                                          [](int terminal, const std::string& shown) {
                                              if (shown.find("\r0/3: ") == std::string::npos)
                                                  return false;
                                              winsize narrow{};
                                              narrow.ws_row = 24;
                                              narrow.ws_col = 20;
                                              ::ioctl(terminal, TIOCSWINSZ, &narrow);  // the kernel sends SIGWINCH
                                              return true;
                                          });
    EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0) << run.shown;
    const auto drawn = drawings(run.shown);
    ASSERT_FALSE(drawn.empty());
    EXPECT_LE(drawn.back().size(), 19u) << run.shown;
    EXPECT_EQ(drawn.back().find("/3"), 1u) << run.shown;  // "1/3: 1 converted", "0/3 (32%): 0 conver"...
}

}  // namespace
}  // namespace quorvanel
