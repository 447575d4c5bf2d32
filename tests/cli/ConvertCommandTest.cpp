// The command line, called in this process: its options, its silence on success, one line per failed
// source in source order, collisions decided before converting, standard input and output, the
// progress line on a terminal, exit statuses. What needs a process of its own is in ProcessTest.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>

#include "cli/CommandOptions.h"
#include "cli/ConvertCommand.h"
#include "cli/SourceConversion.h"
#include "conversion/Exceptions.h"
#include "tests/cli/CommandHarness.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::asText;
using test::CommandRun;
using test::readFileBytes;
using test::runCommand;
using test::steppingClock;
using test::TempDir;
using test::Terminal;
using test::WorkingFolder;
using test::writeBmp;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

TEST(ConvertCommand, ConvertsSilentlyToTheDerivedDestinationAtQuality60)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const CommandRun result = runCommand({source});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFileBytes(folder.file("casa.jpg")), test::cjpegBytes(source, 60));
}

// Every spelling of an option means the same; options may follow the sources, and "--" ends them.
TEST(ConvertCommand, OptionSpellings)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::string destination = folder.file("otra.jpg");
    const std::vector<std::vector<std::string>> spellings{
        {"-q", "30", "-o", destination, source},
        {"-q30", "-o" + destination, source},
        {"--quality", "30", "--output", destination, source},
        {"--quality=30", "--output=" + destination, "--jobs=2", source},
        {source, "-j", "1", "-q", "30", "-o", destination},
        {"-q", "30", "-o", destination, "--", source},
        {"--quiet", "-j3", "--quality=30", "-o", destination, source},
    };
    for (const auto& arguments : spellings) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        std::filesystem::remove(destination);
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(readFileBytes(destination), test::cjpegBytes(source, 30));
    }
}

// --grayscale and --progressive give the files cjpeg writes with -grayscale and -progressive, to a file
// and to standard output alike.
TEST(ConvertCommand, GrayscaleAndProgressiveGiveTheirForms)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::string destination = folder.file("otra.jpg");
    for (const auto& [name, form] : test::otherJpegForms) {
        SCOPED_TRACE(name);
        std::vector<std::string> options{"-q", "70"};
        if (form.grayscale)
            options.emplace_back("--grayscale");
        if (form.progressive)
            options.emplace_back("--progressive");
        const Bytes expected = test::cjpegBytes(source, 70, form);

        std::vector<std::string> toFile = options;
        toFile.insert(toFile.end(), {"-o", destination, source});
        EXPECT_EQ(runCommand(toFile).status, 0);
        EXPECT_EQ(readFileBytes(destination), expected);

        std::vector<std::string> toOutput = options;
        toOutput.insert(toOutput.end(), {"-o", "-", source});
        EXPECT_EQ(runCommand(toOutput).out, asText(expected));
    }
}

TEST(ConvertCommand, DoubleDashLetsASourceStartWithADash)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "-q.bmp");
    const WorkingFolder here(folder);
    const CommandRun result = runCommand({"--", "-q.bmp"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFileBytes(folder.file("-q.jpg")), test::cjpegBytes(source, 60));
}

TEST(ConvertCommand, EachFailurePrintsItsSourceAndTheErrorBoxTextInSourceOrderAndTheRestStillConvert)
{
    TempDir folder;
    const std::vector<std::string> sources{folder.file("falta.bmp"), writeBmp(folder, "a.bmp"), folder.file("nota.txt"),
                                           writeBmp(folder, "b.bmp"), writeBmp(folder, "c.bmp"), folder.file("falta2.bmp")};
    const std::string expected = "quorvanel-convert: " + sources[0] + ": Cannot open file " + sources[0] + ".\n" +
                                 "quorvanel-convert: " + sources[2] + ": Unknown picture file extension (.txt)\n" +
                                 "quorvanel-convert: " + sources[5] + ": Cannot open file " + sources[5] + ".\n";
    for (const char* jobs : {"1", "3", "16"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::vector<std::string> arguments{"-j", jobs};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, expected);
        for (const char* converted : {"a.jpg", "b.jpg", "c.jpg"}) {
            EXPECT_TRUE(std::filesystem::exists(folder.file(converted))) << converted;
            std::filesystem::remove(folder.file(converted));
        }
    }
}

// The slow failure comes first and takes a good fraction of a second (an 8192 × 8192 picture encoded in
// full before its destination turns out to be a folder); the second fails at once, long before. Its
// line still waits for the first one's.
TEST(ConvertCommand, FailuresKeepSourceOrderWhenALaterSourceFailsFirst)
{
    TempDir folder;
    writeFileBytes(folder.file("lento.bmp"), BmpBuilder().size(8192, 8192).bits(8).compression(BmpBuilder::BI_RLE8)
                                                 .palette({0x336699}).pixels({0, 1}).build());
    std::filesystem::create_directory(folder.file("lento.jpg"));
    const CommandRun result = runCommand({"-j", "2", folder.file("lento.bmp"), folder.file("falta.bmp")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorvanel-convert: " + folder.file("lento.bmp") + ": Cannot create file " +
                              folder.file("lento.jpg") + ".\n" + "quorvanel-convert: " + folder.file("falta.bmp") +
                              ": Cannot open file " + folder.file("falta.bmp") + ".\n");
}

TEST(ConvertCommand, UsageErrorsExitWith2AndShowTheUsage)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::vector<std::vector<std::string>> unusable{
        {},
        {"-q", "0", source},
        {"-q", "101", source},
        {"-q", "6,5", source},
        {"-q", "", source},
        {"--quality=abc", source},
        {"-q"},
        {"--quality"},
        {"-o", folder.file("x.jpg"), source, source},
        {"-o", "-", source, source},
        {"-o", "", source},
        {"--output=", source},
        {"-o", folder.file("x.jpg"), "-o", folder.file("y.jpg"), source},
        {"-o", folder.file("x.jpg"), "--output", folder.file("x.jpg"), source},
        {"-x", source},
        {"--bogus", source},
        {"--help=yes"},
        {"--grayscale=yes", source},
        {"-j", "0", source},
        {"-j", "dos", source},
        {"--jobs=1025", source},
        {"-", source},
        {source, "-"},
        {"-d", "", source},
        {"--output-dir=", source},
        {"-d"},
        {"-d", folder.path().string(), "--output-dir", folder.path().string(), source},
        {"-o", folder.file("x.jpg"), "-d", folder.path().string(), source},
        {"-r", "-o", folder.file("x.jpg"), source},
        {"-d", folder.path().string(), "-"},
        {"--update=yes", source},
        {"-rx", source},
        {"--background", "red", source},
        {"--background=#12345", source},
        {"--background=#1234567", source},
        {"--background=#12345G", source},
        {"--background=White", source},
        {"--background"},
    };
    for (const auto& arguments : unusable) {
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.err.rfind("quorvanel-convert: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Usage: quorvanel-convert"), std::string::npos);
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"casa.bmp"});
}

TEST(ConvertCommand, BackgroundSpellings)
{
    EXPECT_EQ(parseBackground("white"), white);
    EXPECT_EQ(parseBackground("black"), (Colour{0, 0, 0}));
    EXPECT_EQ(parseBackground("#FF8000"), (Colour{0x00, 0x80, 0xFF}));
    EXPECT_EQ(parseBackground("#0a0B0c"), (Colour{0x0C, 0x0B, 0x0A}));
    for (const char* bad : {"", "#", "#-12345", "#+12345", "# 12345", "0xFF8000", "FF8000", "blanco"})
        EXPECT_FALSE(parseBackground(bad)) << bad;
}

TEST(ConvertCommand, BackgroundIsWhatTransparentPixelsBecome)
{
    TempDir folder;
    const std::string source = folder.file("icono.bmp");
    // One transparent pixel and one half-transparent red one.
    test::writeFileBytes(source, BmpBuilder().size(2, 1).bits(32).compression(BmpBuilder::BI_ALPHABITFIELDS)
                                     .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000).pixels(le32({0x00FFFFFF, 0x80FF0000})).build());
    const auto converted = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"-q", "90", "-o", folder.file("icono.jpg"), source});
        EXPECT_EQ(runCommand(options).status, 0);
        return test::readFileBytes(folder.file("icono.jpg"));
    };
    const auto reference = [&](std::vector<std::uint8_t> rgb) {
        test::writePlainBmp24(folder.file("plain.bmp"), 2, 1, rgb);
        return test::cjpegBytes(folder.file("plain.bmp"), 90);
    };
    EXPECT_EQ(converted({}), reference({255, 255, 255, 255, 127, 127}));
    EXPECT_EQ(converted({"--background=white"}), reference({255, 255, 255, 255, 127, 127}));
    EXPECT_EQ(converted({"--background", "black"}), reference({0, 0, 0, 128, 0, 0}));
    EXPECT_EQ(converted({"--background=#0080FF"}), reference({0, 128, 255, 128, 64, 127}));
}

TEST(ConvertCommand, HelpAndVersion)
{
    const CommandRun help = runCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quorvanel-convert", 0), 0u);
    EXPECT_EQ(runCommand({"-h"}).out, help.out);
    EXPECT_EQ(runCommand({"--version"}).out, "quorvanel-convert 1.0.0.0\n");
}

// An output that refuses the text (a full disk, a closed pipe) makes the exit status say so.
TEST(ConvertCommand, HelpOrVersionThatCannotBeWrittenFails)
{
    for (const char* option : {"--help", "--version"}) {
        std::istringstream in;
        std::ostringstream out;
        out.setstate(std::ios::badbit);
        std::ostringstream err;
        const std::vector<std::string> arguments{option};
        EXPECT_NE(runConvertCommand(arguments, CommandStreams{in, out, err}), 0) << option;
    }
}

// --- Collisions ----------------------------------------------------------------------------------

struct CollisionCase {
    const char* name;
    // Makes the sources in the folder; returns the command's sources and the expected error text.
    std::function<std::pair<std::vector<std::string>, std::string>(const TempDir&)> prepare;

    friend void PrintTo(const CollisionCase& c, std::ostream* out) { *out << c.name; }
};

class Collision : public testing::TestWithParam<CollisionCase> {};

// Decided before anything is converted: the first source in command-line order keeps the destination,
// each later one fails naming the other; the files and lines are the same whatever -j.
TEST_P(Collision, FirstSourceKeepsTheDestinationWhateverTheJobs)
{
    std::optional<std::vector<std::string>> firstFiles;
    std::optional<std::string> firstErr;
    for (const char* jobs : {"1", "16"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        TempDir folder;
        const auto [sources, expected] = GetParam().prepare(folder);
        std::vector<std::string> arguments{"-j", jobs};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const WorkingFolder here(folder);
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, expected);

        std::vector<std::string> files;
        for (const auto& name : folder.entries())
            files.push_back(name + " " + (std::filesystem::is_regular_file(folder.file(name))
                                              ? std::to_string(std::hash<std::string>{}(asText(readFileBytes(folder.file(name)))))
                                              : "-"));
        if (firstFiles) {
            EXPECT_EQ(files, *firstFiles);
            EXPECT_EQ(result.err, *firstErr);
        }
        firstFiles = files;
        firstErr = result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConvertCommand, Collision,
    testing::Values(
        CollisionCase{"SameDestinationFromTwoExtensions",
                      [](const TempDir& f) {
                          writeBmp(f, "a.bmp", 0x10);
                          writeBmp(f, "a.BMP", 0x90);
                          return std::pair{std::vector<std::string>{"a.bmp", "a.BMP"},
                                           std::string("quorvanel-convert: a.BMP: Destination a.jpg is also the "
                                                       "destination of a.bmp.\n")};
                      }},
        CollisionCase{"BitmapAndJpegOfOneName",
                      [](const TempDir& f) {
                          writeBmp(f, "x.bmp", 0x10);
                          writeFileBytes(f.file("x.jpeg"), test::cjpegBytes(writeBmp(f, "otra.bmp", 0x90), 90));
                          return std::pair{std::vector<std::string>{"x.bmp", "x.jpeg"},
                                           std::string("quorvanel-convert: x.jpeg: Destination x.jpg is also the "
                                                       "destination of x.bmp.\n")};
                      }},
        CollisionCase{"SameFileUnderTwoNames",
                      [](const TempDir& f) {
                          writeBmp(f, "a.bmp");
                          return std::pair{std::vector<std::string>{"a.bmp", "./a.bmp"},
                                           std::string("quorvanel-convert: ./a.bmp: Destination ./a.jpg is also the "
                                                       "destination of a.bmp.\n")};
                      }},
        CollisionCase{"DestinationLinkedToAnotherDestination",
                      [](const TempDir& f) {
                          writeBmp(f, "a.bmp", 0x10);
                          writeBmp(f, "b.bmp", 0x90);
                          std::filesystem::create_symlink("a.jpg", f.file("b.jpg"));  // dangling until a.jpg is made
                          return std::pair{std::vector<std::string>{"a.bmp", "b.bmp"},
                                           std::string("quorvanel-convert: b.bmp: Destination b.jpg is also the "
                                                       "destination of a.bmp.\n")};
                      }},
        CollisionCase{"DestinationIsAnEarlierSource",
                      [](const TempDir& f) {
                          writeFileBytes(f.file("x.jpg"), test::cjpegBytes(writeBmp(f, "otra.bmp", 0x90), 90));
                          writeBmp(f, "x.bmp", 0x10);
                          return std::pair{std::vector<std::string>{"x.jpg", "x.bmp"},
                                           std::string("quorvanel-convert: x.jpg: Source and destination are the same "
                                                       "file: x.jpg.\n"
                                                       "quorvanel-convert: x.bmp: Destination x.jpg would overwrite the "
                                                       "earlier source x.jpg.\n")};
                      }},
        CollisionCase{"SameNameFromTwoFoldersInTheOutputFolder",
                      [](const TempDir& f) {
                          writeBmp(f, "a/x.bmp", 0x10);
                          writeBmp(f, "b/x.bmp", 0x90);
                          std::filesystem::create_directory(f.file("out"));
                          return std::pair{std::vector<std::string>{"-d", "out", "a/x.bmp", "b/x.bmp"},
                                           std::string("quorvanel-convert: b/x.bmp: Destination out/x.jpg is also "
                                                       "the destination of a/x.bmp.\n")};
                      }},
        CollisionCase{"TwoTreesMirroredIntoOneOutputFolder",
                      [](const TempDir& f) {
                          writeBmp(f, "a/sub/x.bmp", 0x10);
                          writeBmp(f, "b/sub/x.BMP", 0x90);
                          writeBmp(f, "b/sub/y.bmp", 0x90);
                          std::filesystem::create_directory(f.file("out"));
                          return std::pair{std::vector<std::string>{"-r", "-d", "out", "a", "b"},
                                           std::string("quorvanel-convert: b/sub/x.BMP: Destination out/sub/x.jpg is "
                                                       "also the destination of a/sub/x.bmp.\n")};
                      }},
        CollisionCase{"SourceIsAnEarlierDestination",
                      [](const TempDir& f) {
                          writeBmp(f, "x.bmp", 0x10);
                          writeFileBytes(f.file("x.jpg"), test::cjpegBytes(writeBmp(f, "otra.bmp", 0x90), 90));
                          return std::pair{std::vector<std::string>{"x.bmp", "x.jpg"},
                                           std::string("quorvanel-convert: x.jpg: Source is the destination of the "
                                                       "earlier source x.bmp.\n")};
                      }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- Standard input and output -------------------------------------------------------------------

TEST(ConvertCommand, StandardInputAndOutputGiveTheBytesOfTheFileRoute)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::string bmp = asText(readFileBytes(source));
    const std::string jpeg = asText(test::cjpegBytes(source, 70));
    writeFileBytes(folder.file("foto.jpg"), test::cjpegBytes(source, 95));
    ASSERT_EQ(runCommand({"-q", "70", "-o", folder.file("desde-jpeg.jpg"), folder.file("foto.jpg")}).status, 0);
    const std::string fromJpeg = asText(readFileBytes(folder.file("desde-jpeg.jpg")));

    const CommandRun toOut = runCommand({"-q", "70", "-o", "-", source});
    EXPECT_EQ(toOut.status, 0);
    EXPECT_EQ(toOut.out, jpeg);

    const CommandRun inToFile = runCommand({"-q", "70", "-o", folder.file("desde-entrada.jpg"), "-"}, bmp);
    EXPECT_EQ(inToFile.status, 0);
    EXPECT_EQ(asText(readFileBytes(folder.file("desde-entrada.jpg"))), jpeg);

    EXPECT_EQ(runCommand({"-q", "70", "-"}, bmp).out, jpeg);  // standard input alone writes standard output
    EXPECT_EQ(runCommand({"-q", "70", "-o", "-", "-"}, bmp).out, jpeg);
    EXPECT_EQ(runCommand({"-q", "70", "-"}, asText(readFileBytes(folder.file("foto.jpg")))).out, fromJpeg);
}

TEST(ConvertCommand, StandardInputOfNoKnownKindIsNotAValidBitmap)
{
    for (const std::string input : {"", "GIF89a", "B", "\xFF"}) {
        const CommandRun result = runCommand({"-o", "-", "-"}, input);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "quorvanel-convert: -: Bitmap image is not valid.\n");
    }
}

TEST(ConvertCommand, RefusesToWriteAJpegToATerminal)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-o", "-", source},
                                                      std::vector<std::string>{"-"}}) {
        const CommandRun result = runCommand(arguments, asText(readFileBytes(source)), {.out = true});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("quorvanel-convert: ", 0), 0u);
    }
    EXPECT_EQ(runCommand({source}, "", {.out = true}).status, 0);  // files are fine
}

// --- Progress line -------------------------------------------------------------------------------

TEST(ConvertCommand, ProgressLineOnATerminalWithFailuresAboveIt)
{
    TempDir folder;
    const std::vector<std::string> sources{writeBmp(folder, "a.bmp"), folder.file("falta.bmp"), writeBmp(folder, "c.bmp"),
                                           writeBmp(folder, "d.bmp")};
    std::vector<std::string> arguments{"-j", "1"};
    arguments.insert(arguments.end(), sources.begin(), sources.end());

    const CommandRun result = runCommand(arguments, "", {.err = true, .clock = steppingClock(std::chrono::seconds(1))});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\r0/4 converted\x1b[K"
                          "\r1/4 converted, 1.0 pictures/s, 0:03 left\x1b[K"
                          "\r\x1b[Kquorvanel-convert: " + sources[1] + ": Cannot open file " + sources[1] + ".\n"
                          "\r2/4 converted, 1.0 pictures/s, 0:02 left\x1b[K"
                          "\r3/4 converted, 1.0 pictures/s, 0:01 left\x1b[K"
                          "\r\x1b[K");
}

TEST(ConvertCommand, ProgressLineIsRedrawnAtMostTenTimesASecond)
{
    TempDir folder;
    std::vector<std::string> arguments{"-j", "1"};
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
        arguments.push_back(writeBmp(folder, name));
    // 40 ms a reading: of the updates after the first drawing (at 40, 80, 120 and 160 ms; none after
    // the last source), only the one 120 ms after it is drawn.
    const CommandRun result = runCommand(arguments, "", {.err = true, .clock = steppingClock(std::chrono::milliseconds(40))});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "\r0/5 converted\x1b[K"
                          "\r3/5 converted, 25.0 pictures/s, 0:00 left\x1b[K"
                          "\r\x1b[K");
}

// While a large picture converts, the line shows the share of the batch done so far, from its rows.
TEST(ConvertCommand, ProgressLineMovesWithinALargePicture)
{
    TempDir folder;
    const std::string large = folder.file("large.bmp");
    test::writePlainBmp24(large, 2000, 1500, Bytes(std::size_t{2000} * 1500 * 3, 0x80));
    const Terminal terminal{.err = true, .clock = steppingClock(std::chrono::seconds(1)),
                            .progressTick = std::chrono::milliseconds(1)};

    const CommandRun result = runCommand({"-j", "1", large, writeBmp(folder, "small.bmp")}, "", terminal);

    EXPECT_EQ(result.status, 0);
    bool partway = false;  // some drawing while the large picture, the first of two, was half done or less
    const std::string drawing = "\r0/2 converted (";
    for (std::size_t at = 0; (at = result.err.find(drawing, at)) != std::string::npos; ++at) {
        const int percent = std::atoi(result.err.c_str() + at + drawing.size());
        partway = partway || (percent > 0 && percent <= 50);
    }
    EXPECT_TRUE(partway) << result.err;
}

TEST(ConvertCommand, NoProgressLineWhenQuietForOneSourceOrOffATerminal)
{
    TempDir folder;
    const std::string a = writeBmp(folder, "a.bmp");
    const std::string b = writeBmp(folder, "b.bmp");
    const Terminal terminal{.err = true, .clock = steppingClock(std::chrono::seconds(1))};
    EXPECT_EQ(runCommand({"--quiet", a, b}, "", terminal).err, "");
    EXPECT_EQ(runCommand({a}, "", terminal).err, "");
    EXPECT_EQ(runCommand({a, b}).err, "");
}

// --- Failures inside a worker --------------------------------------------------------------------

// Whatever a conversion throws becomes its source's failure text; nothing ends a worker thread.
TEST(SourceConversion, EveryExceptionBecomesAFailureText)
{
    const auto textOf = [](auto thrower) { return failureText([&] { thrower(); }); };
    EXPECT_EQ(textOf([] { throw EReadError(); }), "Stream read error");
    EXPECT_EQ(textOf([] { throw std::bad_alloc(); }), "Out of memory");
    EXPECT_EQ(textOf([] { throw std::runtime_error("odd"); }), "odd");
    EXPECT_EQ(textOf([] { throw 42; }), "Unknown error");
    EXPECT_EQ(textOf([] {}), std::nullopt);
}

}  // namespace
}  // namespace quorvanel
