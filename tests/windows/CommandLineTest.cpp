// quorvanel-convert.exe run as a child the Windows way, under Wine in CI: what the port itself could get
// wrong. Names outside the code page reach the program and come back out (the UTF-16 command line,
// UTF-8 on a pipe), every bitmap form and JPEG form gives cjpeg's bytes on one processor and on all,
// standard input and output carry bytes untranslated, the messages and exit statuses are the Linux
// program's, and Ctrl+C leaves no temporary file behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/BmpSuite.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/Pictures.h"
#include "tests/support/PngImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowsProgram.h"

namespace quorvanel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::TempDir;
using test::WindowsProgram;

const std::string program = QUORVANEL_CONVERT_PROGRAM;

// Paths with names outside the code page: built from UTF-8, never through the narrow std::string
// conversions, which use the code page on Windows.
fs::path fromUtf8(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

void writeBytes(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << utf8(path);
}

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string asText(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Every file and folder below `root`, relative, with forward slashes, sorted.
std::vector<std::string> treeOf(const fs::path& root)
{
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(utf8(entry.path().lexically_relative(root)));
    std::ranges::sort(entries);
    return entries;
}

test::WindowsProgramResult convert(const TempDir& folder, std::vector<std::string> arguments,
                                   test::WindowsProgramSetup setup = {})
{
    setup.arguments = std::move(arguments);
    setup.workingFolder = utf8(folder.path());
    return test::runWindowsProgram(program, std::move(setup));
}

// What the command writes by default for a plain bitmap: Huffman tables made for the picture.
Bytes defaultJpegOf(const fs::path& plainBmp, int quality)
{
    return test::cjpegBytes(plainBmp.string(), quality, test::otherJpegForm("optimized"));
}

// One processor of this process's, then all of them: one thread per picture and as many as there are.
std::vector<std::uintptr_t> processorSets()
{
    DWORD_PTR mine = 0;
    DWORD_PTR machine = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &mine, &machine) == 0 || mine == 0)
        return {0};
    return {mine & (~mine + 1), mine};
}

std::string describe(std::uintptr_t processors)
{
    return "processors " + std::to_string(processors);
}

// --- Names outside the code page ------------------------------------------------------------------

// The tree's names reach the program whole through the UTF-16 command line and the walk, the JPEGs get
// their names in the tree made again below -d, and -v's lines come out as UTF-8 on a pipe.
TEST(WindowsCommandLine, AUnicodeNamedTreeConvertsWithRecursionIntoAFolder)
{
    TempDir folder;
    const Bytes bitmap = test::gradientBmp(48, 32);
    writeBytes(folder.path() / "plain.bmp", bitmap);
    writeBytes(folder.path() / fromUtf8("fotos/fotografía_日本.bmp"), bitmap);
    writeBytes(folder.path() / fromUtf8("fotos/año 2026/niño ñandú.bmp"), bitmap);
    fs::create_directory(folder.path() / fromUtf8("jpeg €"));

    const auto result = convert(folder, {"-v", "-q", "85", "-r", "-d", "jpeg €", "fotos"});

    EXPECT_EQ(result.status, 0u) << result.err;
    EXPECT_EQ(treeOf(folder.path() / fromUtf8("jpeg €")),
              (std::vector<std::string>{"año 2026", "año 2026/niño ñandú.jpg", "fotografía_日本.jpg"}));
    const Bytes expected = defaultJpegOf(folder.path() / "plain.bmp", 85);
    EXPECT_EQ(readBytes(folder.path() / fromUtf8("jpeg €/fotografía_日本.jpg")), expected);
    EXPECT_EQ(readBytes(folder.path() / fromUtf8("jpeg €/año 2026/niño ñandú.jpg")), expected);
    EXPECT_NE(result.err.find("fotografía_日本.jpg, quality 85, " + std::to_string(expected.size()) + " bytes\n"),
              std::string::npos)
        << result.err;
}

// A source named on the command line, and -o's destination, outside the code page.
TEST(WindowsCommandLine, AUnicodeNamedSourceAndDestinationConvert)
{
    TempDir folder;
    writeBytes(folder.path() / "plain.bmp", test::gradientBmp(20, 12));
    writeBytes(folder.path() / fromUtf8("Ωmega ☃.bmp"), test::gradientBmp(20, 12));

    const auto result = convert(folder, {"-q", "70", "-o", "日本 copia.jpg", "Ωmega ☃.bmp"});

    EXPECT_EQ(result.status, 0u) << result.err;
    EXPECT_EQ(readBytes(folder.path() / fromUtf8("日本 copia.jpg")), defaultJpegOf(folder.path() / "plain.bmp", 70));
}

// --- The same bytes as cjpeg ----------------------------------------------------------------------

// Every bitmap form of the shared suite, converted in one batch on one processor and on all, gives
// the bytes cjpeg writes for its reference picture's pixels.
TEST(WindowsCommandLine, EveryBitmapFormGivesCjpegsBytesOnOneProcessorAndOnAll)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    TempDir folder;
    std::vector<std::string> arguments{"-q", "85", "-d", "out"};
    std::vector<std::pair<std::string, Bytes>> expected;
    for (const auto& picture : test::suitePictures()) {
        const std::string name = fs::path(picture.bmp).filename().string();
        fs::copy_file(test::suitePath(picture.bmp), folder.path() / name);
        arguments.push_back(name);
        const PngImage reference = readPng(test::suitePath(picture.reference));
        const fs::path plain = folder.path() / ("reference-" + name);
        test::writePlainBmp24(plain.string(), reference.width, reference.height, reference.rgb);
        expected.emplace_back(fs::path(name).replace_extension(".jpg").string(), defaultJpegOf(plain, 85));
    }
    for (const std::uintptr_t processors : processorSets()) {
        SCOPED_TRACE(describe(processors));
        fs::remove_all(folder.path() / "out");
        fs::create_directory(folder.path() / "out");
        const auto result = convert(folder, arguments, {.affinity = processors});
        EXPECT_EQ(result.status, 0u) << result.err;
        for (const auto& [jpeg, bytes] : expected)
            EXPECT_TRUE(readBytes(folder.path() / "out" / jpeg) == bytes) << jpeg;
    }
}

// Every JPEG form, for a picture large enough to be cut into stripes, on one processor and on all.
TEST(WindowsCommandLine, EveryJpegFormGivesCjpegsBytesOnOneProcessorAndOnAll)
{
    TempDir folder;
    const fs::path source = folder.path() / "cuadro.bmp";
    test::writePlainBmp24(source.string(), 640, 480, test::gradientRgb(640, 480));
    std::vector<test::NamedJpegForm> forms{test::baselineForm()};
    forms.insert(forms.end(), test::otherJpegForms().begin(), test::otherJpegForms().end());
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const Bytes expected = test::cjpegBytes(source.string(), 90, form);
        for (const std::uintptr_t processors : processorSets()) {
            SCOPED_TRACE(describe(processors));
            std::vector<std::string> arguments{"-q", "90", "-o", "cuadro.jpg"};
            arguments.insert(arguments.end(), form.commandOptions.begin(), form.commandOptions.end());
            arguments.push_back("cuadro.bmp");
            const auto result = convert(folder, arguments, {.affinity = processors});
            EXPECT_EQ(result.status, 0u) << result.err;
            EXPECT_TRUE(readBytes(folder.path() / "cuadro.jpg") == expected);
        }
    }
}

// --- Standard input and output --------------------------------------------------------------------

// A bitmap of every byte value (0x0A, 0x0D and 0x1A among them, which text mode would translate or end
// at) through standard input and output gives the bytes that files give.
TEST(WindowsCommandLine, StandardInputAndOutputCarryTheSameBytesAsFiles)
{
    TempDir folder;
    const Bytes bitmap = test::plainBmp24(64, 48, test::busyRgb(64, 48));
    writeBytes(folder.path() / "ruido.bmp", bitmap);
    const Bytes expected = defaultJpegOf(folder.path() / "ruido.bmp", 80);

    const auto piped = convert(folder, {"-q", "80", "-o", "-", "-"}, {.input = asText(bitmap)});
    const auto fromInput = convert(folder, {"-q", "80", "-o", "de-entrada.jpg", "-"}, {.input = asText(bitmap)});
    const auto toOutput = convert(folder, {"-q", "80", "-o", "-", "ruido.bmp"});

    EXPECT_EQ(piped.status, 0u) << piped.err;
    EXPECT_TRUE(piped.out == asText(expected)) << piped.out.size() << " bytes, not " << expected.size();
    EXPECT_EQ(fromInput.status, 0u) << fromInput.err;
    EXPECT_TRUE(readBytes(folder.path() / "de-entrada.jpg") == expected);
    EXPECT_EQ(toOutput.status, 0u) << toOutput.err;
    EXPECT_TRUE(toOutput.out == asText(expected)) << toOutput.out.size() << " bytes, not " << expected.size();
}

// --- Messages and exit statuses -------------------------------------------------------------------

struct MessageCase {
    std::vector<std::string> arguments;
    unsigned long status;
    std::string err;
};

// The Linux program's words and statuses, the system's reasons included: a missing source, a usage
// error, a missing -d folder, a source whose name is outside the code page.
TEST(WindowsCommandLine, MessagesAndExitStatusesAreTheLinuxPrograms)
{
    const std::vector<MessageCase> cases{
        {{"falta.bmp"}, 1, "quorvanel-convert: falta.bmp: Cannot open file falta.bmp (No such file or directory)\n"},
        {{"--no-such"},
         2,
         "quorvanel-convert: unknown option --no-such\nTry 'quorvanel-convert --help' for more information.\n"},
        {{"-q", "0", "a.bmp"},
         2,
         "quorvanel-convert: quality must be a whole number from 1 to 100, not '0'\n"
         "Try 'quorvanel-convert --help' for more information.\n"},
        {{"-d", "nada", "a.bmp"},
         1,
         "quorvanel-convert: nada: Cannot use as the output folder (No such file or directory)\n"},
        {{"日本.bmp"}, 1, "quorvanel-convert: 日本.bmp: Cannot open file 日本.bmp (No such file or directory)\n"},
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto result = convert(folder, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

// --- In a console ---------------------------------------------------------------------------------

// Ctrl+C reaches only the processes of a console, and -o can name one only then: without a console
// (CTest's pipes) these tests are skipped; the windows_console test runs them under a pseudo-terminal,
// which Wine makes a console of.
bool skipWithoutConsole()
{
    if (::GetConsoleWindow() != nullptr)
        return false;
    if (std::getenv("QUORVANEL_NEEDS_CONSOLE") != nullptr)
        ADD_FAILURE() << "no console under the pseudo-terminal";
    return true;
}

// The console named as -o's destination, in each of its names, is refused as standard output on a
// terminal is; a file that merely starts like one is not.
TEST(WindowsConsole, AConsoleNamedAsTheDestinationIsRefused)
{
    if (skipWithoutConsole())
        GTEST_SKIP() << "no console (see windows_console)";
    TempDir folder;
    writeBytes(folder.path() / "a.bmp", test::gradientBmp(8, 8));
    for (const std::string console : {"CON", "conout$", "\\\\.\\CON"}) {
        SCOPED_TRACE(console);
        const auto result = convert(folder, {"-o", console, "a.bmp"});
        EXPECT_EQ(result.status, 2u);
        EXPECT_EQ(result.err, "quorvanel-convert: will not write a JPEG to a terminal; redirect standard output or "
                              "use -o FILE\n");
    }
    const auto result = convert(folder, {"-o", "CONSOLA.jpg", "a.bmp"});
    EXPECT_EQ(result.status, 0u) << result.err;
}

bool temporaryName(const std::string& name)
{
    return name.starts_with(".quorvanel-") || name.ends_with(".tmp");
}

// Ctrl+C while a batch replaces earlier files: the program ends as Ctrl+C ends a console program, and
// every destination holds its earlier content or a whole JPEG, with no temporary file left. Wine
// cannot send Ctrl+Break to a process group, nor close a console window, so those two stay untested
// here: they take the same handler.
TEST(WindowsConsole, CtrlCLeavesNoTemporaryFileAndLosesNothing)
{
    if (skipWithoutConsole())
        GTEST_SKIP() << "no console, so no Ctrl+C to send (see windows_console)";
    TempDir folder;
    const Bytes bitmap = test::gradientBmp(1200, 900);
    writeBytes(folder.path() / "00.bmp", bitmap);
    const Bytes jpeg = defaultJpegOf(folder.path() / "00.bmp", 95);
    const Bytes earlier{'a', 'n', 't', 'e', 's'};
    constexpr int count = 24;
    std::vector<std::string> arguments{"-q", "95", "-j", "2"};
    const auto named = [](int i, const char* extension) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d%s", i, extension);
        return std::string(name);
    };
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            fs::copy_file(folder.path() / "00.bmp", folder.path() / named(i, ".bmp"));
        writeBytes(folder.path() / named(i, ".jpg"), earlier);
        arguments.push_back(named(i, ".bmp"));
    }
    const auto converted = [&] {
        int done = 0;
        for (int i = 0; i < count; ++i)
            done += readBytes(folder.path() / named(i, ".jpg")) != earlier ? 1 : 0;
        return done;
    };
    const auto temporaryFiles = [&] {
        std::vector<std::string> found;
        for (const auto& name : folder.entries())
            if (temporaryName(name))
                found.push_back(name);
        return found;
    };

    test::WindowsProgramSetup setup{.arguments = arguments, .workingFolder = utf8(folder.path())};
    WindowsProgram running(program, std::move(setup));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (temporaryFiles().empty() && converted() < count / 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // This process lets Ctrl+C pass; the child, started before, still has its handler called.
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    ASSERT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0) << ::GetLastError();
    const auto result = running.finish();
    ::SetConsoleCtrlHandler(nullptr, FALSE);

    EXPECT_EQ(result.status, 0xC000013AUL) << result.err;
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_LT(converted(), count);
    for (int i = 0; i < count; ++i) {
        const Bytes now = readBytes(folder.path() / named(i, ".jpg"));
        EXPECT_TRUE(now == jpeg || now == earlier) << named(i, ".jpg") << " holds " << now.size() << " other bytes";
    }
}

}  // namespace
}  // namespace quorvanel
