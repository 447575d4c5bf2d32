// The command line, called in this process: its options, its silence on success, one line per failed
// source in source order, collisions decided before converting, standard input and output, the
// progress line on a terminal, exit statuses. What needs a process of its own is in ProcessTest.
#include <gtest/gtest.h>

#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cli/BatchReport.h"
#include "cli/CommandOptions.h"
#include "cli/ConvertCommand.h"
#include "cli/PrintableNames.h"
#include "cli/ProgressLine.h"
#include "cli/SourceConversion.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/Exceptions.h"
#include "tests/cli/CommandHarness.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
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
    EXPECT_EQ(readFileBytes(folder.file("casa.jpg")), test::commandJpegBytes(source, 60));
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
        EXPECT_EQ(readFileBytes(destination), test::commandJpegBytes(source, 30));
    }
}

// Each form's options give the file cjpeg writes with its own options, to a file and to standard output
// alike.
TEST(ConvertCommand, EveryFormIsGivenByItsOptions)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::string destination = folder.file("otra.jpg");
    for (const auto& form : test::otherJpegForms()) {
        SCOPED_TRACE(form.name);
        std::vector<std::string> options{"-q", "70"};
        options.insert(options.end(), form.commandOptions.begin(), form.commandOptions.end());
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

// A bitmap's pixels per metre become the JFIF density in dots per centimetre as cjpeg reads them from the
// BMP itself, values past 16 bits cut as its are; a resolution given one way only, or negative, is none. Without the
// option, the density is an aspect ratio whatever the bitmap says.
TEST(ConvertCommand, KeepDensityWritesTheBitmapsResolutionAsCjpegDoes)
{
    TempDir folder;
    const std::vector<std::uint8_t> rgb = [] {
        std::vector<std::uint8_t> pixels(20 * 12 * 3);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7);
        return pixels;
    }();
    const std::string plain = folder.file("plain.bmp");
    test::writePlainBmp24(plain, 20, 12, rgb);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> resolutions{
        {11811, 11811},       // 300 dpi
        {3937, 2835},         // 100 × 72 dpi
        {99, 11811},          // under one dot a centimetre across
        {0, 11811},           // one way only
        {7000000, 6553600},   // past 16 bits each way
        {0xFFFFFFFF, 11811},  // negative across, as a signed field
    };
    for (const auto& [x, y] : resolutions) {
        SCOPED_TRACE(std::to_string(x) + " x " + std::to_string(y) + " pixels per metre");
        const std::string source = folder.file("scan.bmp");
        test::writePlainBmp24(source, 20, 12, rgb, x, y);
        const std::string destination = folder.file("scan.jpg");
        ASSERT_EQ(runCommand({"--keep-density", "-q", "80", "-o", destination, source}).status, 0);
        EXPECT_EQ(readFileBytes(destination), test::commandJpegBytes(source, 80));
        ASSERT_EQ(runCommand({"-q", "80", "-o", destination, source}).status, 0);
        EXPECT_EQ(readFileBytes(destination), test::commandJpegBytes(plain, 80));
    }
}

// A JPEG source's EXIF and comments go into its JPEG unless --strip is given; --strip writes what a
// source without them gives, the bytes the program wrote before it carried any.
TEST(ConvertCommand, JpegSourceKeepsItsMetadataUnlessStripped)
{
    TempDir folder;
    const std::string bitmap = folder.file("plain.bmp");
    test::writePlainBmp24(bitmap, 20, 12, std::vector<std::uint8_t>(20 * 12 * 3, 90));
    const std::vector<std::uint8_t> plain = test::cjpegBytesWith(bitmap, {"-quality", "95"});
    const std::vector<std::uint8_t> comment{'Q', 'V', 'L'};
    const std::vector<std::uint8_t> camera = test::withExifOrientation(test::withSegmentFirst(plain, 0xFE, comment), 1);
    test::writeFileBytes(folder.file("plain.jpg"), plain);
    test::writeFileBytes(folder.file("camera.jpg"), camera);
    const std::string destination = folder.file("out.jpg");
    const auto written = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"-q", "80", "-o", destination});
        EXPECT_EQ(runCommand(arguments).status, 0);
        return readFileBytes(destination);
    };
    const auto carried = [](const test::JpegSegment& segment) {
        return segment.marker == 0xE1 || segment.marker == 0xFE;
    };

    const std::vector<std::uint8_t> kept = written({folder.file("camera.jpg")});
    const std::vector<test::JpegSegment> segments = test::segmentsBeforeScan(kept);
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[1].marker, 0xE1);
    EXPECT_EQ(segments[1].payload, test::segmentsBeforeScan(camera)[0].payload);  // upright already
    EXPECT_EQ(segments[2].marker, 0xFE);
    EXPECT_EQ(segments[2].payload, comment);

    const std::vector<std::uint8_t> stripped = written({"--strip", folder.file("camera.jpg")});
    EXPECT_EQ(stripped, written({folder.file("plain.jpg")}));
    EXPECT_EQ(stripped, test::withoutSegments(kept, carried));
}

// --target-size: the highest quality whose file fits, byte for byte what -q with it writes, shown by -v
// and -n; in any form, and from standard input (read once) to standard output.
TEST(ConvertCommand, TargetSizeWritesTheHighestQualityThatFits)
{
    TempDir folder;
    const std::string source = folder.file("foto.bmp");
    test::writePlainBmp24(source, 96, 64, test::busyRgb(96, 64));
    const std::string destination = folder.file("foto.jpg");
    for (const auto* form : {&test::baselineForm(), &test::otherJpegForm("optimized 2x1")}) {
        // Targets just at a quality's size, one byte under it, and above the largest file.
        const std::size_t at70 = test::cjpegBytes(source, 70, *form).size();
        const std::size_t at100 = test::cjpegBytes(source, 100, *form).size();
        for (const std::size_t target : {at70, at70 - 1, at100 + 1}) {
            SCOPED_TRACE(form->name + ", at most " + std::to_string(target) + " bytes");
            std::vector<std::string> options = form->commandOptions;
            options.push_back("--target-size=" + std::to_string(target));
            std::vector<std::string> toFile = options;
            toFile.insert(toFile.end(), {"-v", "-o", destination, source});
            const CommandRun run = runCommand(toFile);
            ASSERT_EQ(run.status, 0) << run.err;
            const Bytes written = readFileBytes(destination);
            const std::size_t quality = run.err.find("quality ");
            ASSERT_NE(quality, std::string::npos) << run.err;
            const int chosen = std::stoi(run.err.substr(quality + 8));
            EXPECT_EQ(written, test::cjpegBytes(source, chosen, *form));
            EXPECT_LE(written.size(), target);
            if (chosen < 100) {
                EXPECT_GT(test::cjpegBytes(source, chosen + 1, *form).size(), target);
            }
            EXPECT_EQ(run.err, "quorvanel-convert: " + source + " -> " + destination + ", quality " +
                                   std::to_string(chosen) + ", " + std::to_string(written.size()) + " bytes\n");

            std::vector<std::string> dry = options;
            dry.insert(dry.end(), {"-n", source});
            EXPECT_EQ(runCommand(dry).out, source + ": " + std::to_string(written.size()) + " bytes at quality " +
                                               std::to_string(chosen) + "\n");
            std::vector<std::string> streams = options;
            streams.push_back("-");
            EXPECT_EQ(runCommand(streams, asText(readFileBytes(source))).out, asText(written));
        }
    }
}

// A JPEG on standard input is decoded as it comes; when its rows are read more than once (tables made for
// it, a size to meet, a sampling chosen for it) it is held whole first, and converts as the same file does.
TEST(ConvertCommand, JpegOnStandardInputReadTwiceConvertsAsTheFileDoes)
{
    TempDir folder;
    // Busy pixels: a file of several times the blocks the stream is read in, whose read part is let go.
    const std::string bmp = folder.file("casa.bmp");
    test::writePlainBmp24(bmp, 400, 300, test::busyRgb(400, 300));
    const std::string jpeg = folder.file("casa.jpg");
    writeFileBytes(jpeg, test::cjpegBytes(bmp, 95));
    const std::string destination = folder.file("otra.jpg");
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--optimize"},
                                               {"--target-size=100k"},
                                               {"--optimize", "--target-size=100k"},
                                               {"--smallest"},
                                               {"--smallest", "--progressive"},
                                               {"--standard-tables", "--sample=auto"},
                                               {"--standard-tables", "--sample=auto", "-q", "90"}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> fromFile = options;
        fromFile.insert(fromFile.end(), {"-o", destination, jpeg});
        ASSERT_EQ(runCommand(fromFile).status, 0);
        std::vector<std::string> fromInput = options;
        fromInput.push_back("-");
        const CommandRun streamed = runCommand(fromInput, asText(readFileBytes(jpeg)));
        EXPECT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_EQ(streamed.out, asText(readFileBytes(destination)));
    }
}

// -v says which sampling --sample=auto chose for each picture (also under -n), and nothing of it when
// the sampling was given.
TEST(ConvertCommand, VerboseLineSaysTheSamplingChosenForThePicture)
{
    TempDir folder;
    const std::string smooth = folder.file("degradado.bmp");
    test::writePlainBmp24(smooth, 64, 64, test::gradientRgb(64, 64));
    std::vector<std::uint8_t> stripes;  // red and blue columns: colour that changes at every pixel
    for (int pixel = 0; pixel < 64 * 64; ++pixel)
        stripes.insert(stripes.end(), pixel % 2 == 0 ? std::initializer_list<std::uint8_t>{255, 0, 0}
                                                     : std::initializer_list<std::uint8_t>{0, 0, 255});
    const std::string striped = folder.file("rayas.bmp");
    test::writePlainBmp24(striped, 64, 64, stripes);

    for (const std::string_view mode : {"", "-n"}) {
        std::vector<std::string> arguments{"-v", "-q", "90", "--sample=auto", smooth, striped};
        if (!mode.empty())
            arguments.insert(arguments.begin(), std::string(mode));
        const CommandRun chosen = runCommand(arguments);
        ASSERT_EQ(chosen.status, 0) << chosen.err;
        for (const std::string_view said :
             {"degradado.jpg, quality 90, sampling 2x2, ", "rayas.jpg, quality 90, sampling 1x1, "})
            EXPECT_NE(chosen.err.find(said), std::string::npos) << chosen.err;
    }
    const CommandRun given = runCommand({"-v", "--sample=1x1", striped});
    EXPECT_EQ(given.err, "quorvanel-convert: " + striped + " -> " + folder.file("rayas.jpg") + ", quality 60, " +
                             std::to_string(readFileBytes(folder.file("rayas.jpg")).size()) + " bytes\n");
}

// When even quality 1 does not fit, the source fails with a line that says so, and nothing is written:
// no file, nothing on standard output, an earlier destination left as it was.
TEST(ConvertCommand, TargetSizeThatQualityOneDoesNotFitFailsAndWritesNothing)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::string atOne = std::to_string(test::commandJpegBytes(source, 1).size());
    const std::string line =
        "quorvanel-convert: " + source + ": Does not fit in 100 bytes: " + atOne + " bytes at quality 1.\n";
    const CommandRun toFile = runCommand({"--target-size=100", source});
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.err, line);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"casa.bmp"});

    writeFileBytes(folder.file("otra.jpg"), test::earlierContent);
    EXPECT_EQ(runCommand({"--target-size=100", "-o", folder.file("otra.jpg"), source}).status, 1);
    EXPECT_EQ(readFileBytes(folder.file("otra.jpg")), test::earlierContent);

    const CommandRun toOutput = runCommand({"--target-size=100", "-"}, asText(readFileBytes(source)));
    EXPECT_EQ(toOutput.status, 1);
    EXPECT_EQ(toOutput.out, "");
    const CommandRun dry = runCommand({"-n", "--target-size=100", source});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out, "");
}

// Without -j, as many jobs as processors this process may run on: a process confined to one processor
// (taskset, a container's cpuset) converts one source at a time, however many the machine has.
TEST(ConvertCommand, JobsDefaultToTheProcessorsThisProcessMayUse)
{
    const test::ChildOutcome outcome = test::runInChild(
        [] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(static_cast<std::size_t>(std::max(0, ::sched_getcpu())), &one);
            if (::sched_setaffinity(0, sizeof one, &one) != 0)
                return std::string("cannot confine this process");
            std::string problem;
            const std::vector<std::string> oneSource{"casa.bmp"};
            const auto options = parseCommandOptions(oneSource, problem);
            return options ? std::to_string(options->jobs) + " jobs" : problem;
        },
        false);
    ASSERT_TRUE(outcome.text) << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "1 jobs");
}

TEST(ConvertCommand, DoubleDashLetsASourceStartWithADash)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "-q.bmp");
    const WorkingFolder here(folder);
    const CommandRun result = runCommand({"--", "-q.bmp"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFileBytes(folder.file("-q.jpg")), test::commandJpegBytes(source, 60));
}

TEST(ConvertCommand, EachFailurePrintsItsSourceAndTheErrorBoxTextInSourceOrderAndTheRestStillConvert)
{
    TempDir folder;
    const std::vector<std::string> sources{folder.file("falta.bmp"),  writeBmp(folder, "a.bmp"),
                                           folder.file("nota.txt"),   writeBmp(folder, "b.bmp"),
                                           writeBmp(folder, "c.bmp"), folder.file("falta2.bmp")};
    writeFileBytes(sources[2], Bytes{'n', 'o'});
    const std::string expected = "quorvanel-convert: " + sources[0] + ": Cannot open file " + sources[0] +
                                 " (No such file or directory)\n" + "quorvanel-convert: " + sources[2] +
                                 ": Unknown picture file extension (.txt)\n" + "quorvanel-convert: " + sources[5] +
                                 ": Cannot open file " + sources[5] + " (No such file or directory)\n";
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

// Each failure line says why: the window's text, then the cause in parentheses when one is known (and
// no final period after it); a write failure names the file it was writing.
TEST(ConvertCommand, FailureLinesSayWhy)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::vector<Case> cases{
        {"MissingSource", {"falta.bmp"}, "falta.bmp: Cannot open file falta.bmp (No such file or directory)"},
        {"MissingSourceOfAnyExtension",
         {"falta.txt"},
         "falta.txt: Cannot open file falta.txt (No such file or directory)"},
        {"MistypedFolderUnderRecursive", {"-r", "fotso"}, "fotso: Cannot open file fotso (No such file or directory)"},
        {"PathThroughAFile", {"nota.txt/x.bmp"}, "nota.txt/x.bmp: Cannot open file nota.txt/x.bmp (Not a directory)"},
        {"FolderWithoutRecursive",
         {"carpeta"},
         "carpeta: Cannot open file carpeta (a folder: use -r to convert what it holds)"},
        {"ExistingFileOfAnUnknownKind", {"nota.txt"}, "nota.txt: Unknown picture file extension (.txt)"},
        {"DestinationIsAFolder",
         {"-o", "carpeta", "casa.bmp"},
         "casa.bmp: Cannot create file carpeta (Is a directory)"},
        {"DestinationInAMissingFolder",
         {"-o", "nada/x.jpg", "casa.bmp"},
         "casa.bmp: Cannot create file nada/x.jpg (No such file or directory)"},
        {"DiskFull",
         {"-o", "/dev/full", "casa.bmp"},
         "casa.bmp: Stream write error (/dev/full: No space left on device)"},
        {"TooWideForJpeg",
         {"ancha.bmp"},
         "ancha.bmp: JPEG error #41 (Maximum supported image dimension is 65500 pixels)"},
        {"CorruptJpegSource", {"-o", "x.jpg", "rota.jpg"}, "rota.jpg: JPEG error #"},
    };
    TempDir folder;
    const WorkingFolder here(folder);
    writeBmp(folder, "casa.bmp");
    writeFileBytes("nota.txt", Bytes{'n', 'o'});
    std::filesystem::create_directory("carpeta");
    writeFileBytes("ancha.bmp", BmpBuilder()
                                    .size(65501, 1)
                                    .bits(8)
                                    .compression(BmpBuilder::BI_RLE8)
                                    .palette({0x336699})
                                    .pixels({0, 1})
                                    .build());
    Bytes corrupt = test::cjpegBytes("casa.bmp", 60);
    corrupt.resize(20);  // inside the quantisation table
    corrupt.insert(corrupt.end(), {0xFF, 0xC4, 0x00, 0x02, 0xFF, 0xD9});
    writeFileBytes("rota.jpg", corrupt);
    for (const auto& [name, arguments, err] : cases) {
        SCOPED_TRACE(name);
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("quorvanel-convert: " + err, 0), 0u) << result.err;
        EXPECT_TRUE(result.err.ends_with(")\n")) << result.err;
    }
}

// As an unprivileged user (root may read anything): a source that cannot be read says so, where a
// missing one says it is missing.
TEST(ConvertCommand, UnreadableSourceSaysPermissionDenied)
{
    TempDir folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::string source = writeBmp(folder, "cerrado.bmp");
    std::filesystem::permissions(source, std::filesystem::perms::none);
    const test::ChildOutcome outcome = test::runInChild([&] { return runCommand({source}).err; }, true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    EXPECT_EQ(*outcome.text,
              "quorvanel-convert: " + source + ": Cannot open file " + source + " (Permission denied)\n");
}

// The first failure comes late: a 2400 × 2400 JPEG source, whole through its last row, is decoded and
// encoded in full before the damage after its scan fails it. The second fails at once, long before. Its
// line still waits for the first one's, and the first source's earlier JPEG is kept.
TEST(ConvertCommand, FailuresKeepSourceOrderWhenALaterSourceFailsFirst)
{
    TempDir folder;
    constexpr std::uint32_t side = 2400;
    std::vector<std::uint8_t> rgb(std::size_t{side} * side * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i * 7) ^ (i / 4099));
    test::writePlainBmp24(folder.file("grande.bmp"), side, side, rgb);
    auto jpeg = test::cjpegBytes(folder.file("grande.bmp"), 90);
    jpeg.resize(jpeg.size() - 2);                                 // no end marker, but
    jpeg.insert(jpeg.end(), {0xFF, 0xE1, 0x00, 0x40, 'E', 'x'});  // a segment cut off
    writeFileBytes(folder.file("lento.jpeg"), jpeg);
    const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    writeFileBytes(folder.file("lento.jpg"), earlier);

    const CommandRun result = runCommand({"-j", "2", folder.file("lento.jpeg"), folder.file("falta.bmp")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorvanel-convert: " + folder.file("lento.jpeg") + ": Stream read error.\n" +
                              "quorvanel-convert: " + folder.file("falta.bmp") + ": Cannot open file " +
                              folder.file("falta.bmp") + " (No such file or directory)\n");
    EXPECT_EQ(readFileBytes(folder.file("lento.jpg")), earlier);
}

// One line says what is wrong, one more where to read more; nothing is made.
TEST(ConvertCommand, UsageErrorsExitWith2WithOneLineAndAPointerToTheHelp)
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
        {"-n", "-o", "-", source},
        {"--dry-run=yes", source},
        {"--optimize=yes", source},
        {"--keep-density=yes", source},
        {"--sample=4x4", source},
        {"--sample=1X1", source},
        {"--sample=", source},
        {"--sample"},
        {"--target-size=0", source},
        {"--target-size=12kb", source},
        {"--target-size"},
        {"--target-size=50k", "-q", "80", source},
        {"-q", "80", "--target-size=50k", source},
    };
    for (const auto& arguments : unusable) {
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.err.rfind("quorvanel-convert: ", 0), 0u) << result.err;
        const std::string tryHelp = "Try 'quorvanel-convert --help' for more information.\n";
        ASSERT_TRUE(result.err.ends_with("\n" + tryHelp)) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - tryHelp.size() - 1) << result.err;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"casa.bmp"});
}

TEST(ConvertCommand, TargetSizeSpellings)
{
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> sizes{
        {"1", 1},
        {"50000", 50000},
        {"1k", 1024},
        {"300k", 300 * 1024},
        {"100K", 100 * 1024},
        {"100KiB", 100 * 1024},
        {"100kB", 100 * 1000},
        {"100KB", 100 * 1000},
        {"2M", 2 * 1024 * 1024},
        {"2MiB", 2 * 1024 * 1024},
        {"2MB", 2 * 1000 * 1000},
        {"1.5M", 3 * 512 * 1024},
        {"1.5MB", 1500 * 1000},
        {"0.001k", 1},              // rounded down to whole bytes
        {"0.0001k", std::nullopt},  // nothing left
        {"2.5", std::nullopt},      // a fraction of a byte
        {"1.", std::nullopt},
        {".5k", std::nullopt},
        {"1.2.3k", std::nullopt},
        {"1.0000000001k", std::nullopt},  // more digits than are meant
        {"17179869183.99M", std::uint64_t{17179869183} * 1024 * 1024 + 1038090},
        {"18446744073709551615", UINT64_MAX},
        {"17592186044415M", std::uint64_t{17592186044415} * 1024 * 1024},
        {"17592186044416M", std::nullopt},  // 2^64 bytes
        {"18446744073709551616", std::nullopt},
        {"0", std::nullopt},
        {"0k", std::nullopt},
        {"", std::nullopt},
        {"k", std::nullopt},
        {"1m", std::nullopt},
        {"1kb", std::nullopt},
        {"1Mb", std::nullopt},
        {"1 k", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1kk", std::nullopt},
    };
    for (const auto& [text, bytes] : sizes)
        EXPECT_EQ(parseByteSize(text), bytes) << text;
}

TEST(ConvertCommand, BackgroundSpellings)
{
    EXPECT_EQ(parseBackground("white"), white);
    EXPECT_EQ(parseBackground("black"), rgb(0, 0, 0));
    EXPECT_EQ(parseBackground("#FF8000"), rgb(0xFF, 0x80, 0x00));
    EXPECT_EQ(parseBackground("#0a0B0c"), rgb(0x0A, 0x0B, 0x0C));
    for (const char* bad : {"", "#", "#-12345", "#+12345", "# 12345", "0xFF8000", "FF8000", "blanco"})
        EXPECT_FALSE(parseBackground(bad)) << bad;
}

TEST(ConvertCommand, BackgroundIsWhatTransparentPixelsBecome)
{
    TempDir folder;
    const std::string source = folder.file("icono.bmp");
    // One transparent pixel and one half-transparent red one.
    test::writeFileBytes(source, BmpBuilder()
                                     .size(2, 1)
                                     .bits(32)
                                     .compression(BmpBuilder::BI_ALPHABITFIELDS)
                                     .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
                                     .pixels(le32({0x00FFFFFF, 0x80FF0000}))
                                     .build());
    const auto converted = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"-q", "90", "-o", folder.file("icono.jpg"), source});
        EXPECT_EQ(runCommand(options).status, 0);
        return test::readFileBytes(folder.file("icono.jpg"));
    };
    const auto reference = [&](std::vector<std::uint8_t> rgb) {
        test::writePlainBmp24(folder.file("plain.bmp"), 2, 1, rgb);
        return test::commandJpegBytes(folder.file("plain.bmp"), 90);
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

// Every long option is described in each place a user reads of them: the usage text, the manual page,
// the bash completion and the README.
TEST(ConvertCommand, EveryLongOptionIsDescribedEverywhere)
{
    const auto fileText = [](const char* path) {
        const Bytes bytes = readFileBytes(std::string(QUORVANEL_SOURCE_DIR) + "/" + path);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string manual = fileText("cli/quorvanel-convert.1");
    const std::string completion = fileText("cli/quorvanel-convert.bash-completion");
    const std::string readme = fileText("README.md");
    const std::string usage = runCommand({"--help"}).out;
    // The option's spelling, not a longer one it begins ("--output" in "--output-dir").
    const auto mentions = [](const std::string& text, const std::string& spelling) {
        return std::regex_search(text, std::regex(spelling + "($|[^a-z\\\\-])"));
    };
    for (const std::string_view name : longOptionNames()) {
        const std::string spelling = "--" + std::string(name);
        std::string manualSpelling;  // the manual page escapes every dash: \-\-output\-dir
        for (const char c : spelling)
            manualSpelling += c == '-' ? std::string("\\\\-") : std::string(1, c);
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(mentions(usage, spelling)) << "usage";
        EXPECT_TRUE(mentions(manual, manualSpelling)) << "manual page";
        EXPECT_TRUE(mentions(completion, spelling)) << "completion";
        EXPECT_TRUE(mentions(readme, "`" + spelling)) << "README";
    }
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

class Collision : public testing::TestWithParam<CollisionCase> { };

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
            files.push_back(name + " " +
                            (std::filesystem::is_regular_file(folder.file(name))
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
                          return std::pair{
                              std::vector<std::string>{"x.jpg", "x.bmp"},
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

// One file named twice, under any name or met again on a walk, is one source: converted once, at its
// first place, with no collision.
TEST(ConvertCommand, OneFileNamedTwiceIsOneSource)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> made;
    };
    const std::vector<Case> cases{
        {{"a.bmp", "a.bmp"}, {"a.jpg"}},
        {{"a.bmp", "./a.bmp", "r/../a.bmp"}, {"a.jpg"}},
        {{"-r", "r", "r/s"}, {"r/s/b.jpg"}},
        {{"-r", "-d", "out", "r", "r/s", "r/s/b.bmp"}, {"out/s", "out/s/b.jpg"}},
    };
    for (const auto& [arguments, made] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        TempDir folder;
        writeBmp(folder, "a.bmp");
        writeBmp(folder, "r/s/b.bmp");
        std::filesystem::create_directory(folder.file("out"));
        const WorkingFolder here(folder);
        const auto before = folder.tree();
        const CommandRun result = runCommand(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        std::vector<std::string> added;
        std::ranges::set_difference(folder.tree(), before, std::back_inserter(added));
        EXPECT_EQ(added, made);
    }
}

// --- Standard input and output -------------------------------------------------------------------

TEST(ConvertCommand, StandardInputAndOutputGiveTheBytesOfTheFileRoute)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const std::string bmp = asText(readFileBytes(source));
    const std::string jpeg = asText(test::commandJpegBytes(source, 70));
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

// A JPEG on standard input is held to the same bound on what its bytes may claim as a file: the stream
// is read on as far as the claim needs, and one that ends first is refused as the file would be. A
// claim of 4096 × 4096 is believed whatever the bytes, and decoded until its data ends.
TEST(ConvertCommand, StandardInputJpegClaimingMoreThanItHoldsIsRefused)
{
    TempDir folder;
    const std::vector<std::uint8_t> jpeg = test::cjpegBytes(writeBmp(folder, "casa.bmp"), 90);
    const CommandRun refused =
        runCommand({"-o", folder.file("x.jpg"), "-"}, asText(test::claimingSize(jpeg, 8192, 4096)));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "quorvanel-convert: -: JPEG error #41 (Maximum supported image dimension is 65500 pixels)\n");
    const CommandRun believed =
        runCommand({"-o", folder.file("x.jpg"), "-"}, asText(test::claimingSize(jpeg, 4096, 4096)));
    EXPECT_EQ(believed.err, "quorvanel-convert: -: Stream read error.\n");
}

TEST(ConvertCommand, RefusesToWriteAJpegToATerminal)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-o", "-", source}, std::vector<std::string>{"-"}}) {
        const CommandRun result = runCommand(arguments, asText(readFileBytes(source)), {.out = true});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("quorvanel-convert: ", 0), 0u);
    }
    EXPECT_EQ(runCommand({source}, "", {.out = true}).status, 0);  // files are fine
}

// -o onto an existing file that is not a regular one is written directly, as to standard output: the
// FIFO's reader gets the JPEG, and neither /dev/null nor the FIFO is replaced by a new file. A terminal
// is refused as standard output on one is.
TEST(ConvertCommand, OutputOntoADeviceOrFifoIsWrittenDirectlyAndATerminalIsRefused)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const Bytes expected = test::commandJpegBytes(source, 60);

    const CommandRun toNull = runCommand({"-v", "-o", "/dev/null", source});
    EXPECT_EQ(toNull.status, 0);
    EXPECT_EQ(toNull.err, "quorvanel-convert: " + source + " -> /dev/null, quality 60, " +
                              std::to_string(expected.size()) + " bytes\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const std::string fifo = folder.file("tubo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    const CommandRun toFifo = runCommand({"-o", fifo, source});
    reader.join();
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_EQ(received, asText(expected));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ::ttyname(slave);
    const CommandRun toTerminal = runCommand({"-o", terminal, source});
    ::close(slave);
    ::close(master);
    EXPECT_EQ(toTerminal.status, 2);
    EXPECT_EQ(toTerminal.err, "quorvanel-convert: will not write a JPEG to a terminal; redirect standard output or use "
                              "-o FILE\n");
}

// --- Progress line -------------------------------------------------------------------------------

// Converted and failed are counted apart; the summary stays.
TEST(ConvertCommand, ProgressLineOnATerminalWithFailuresAboveItAndTheSummaryAtTheEnd)
{
    TempDir folder;
    const std::vector<std::string> sources{writeBmp(folder, "a.bmp"), folder.file("falta.bmp"),
                                           writeBmp(folder, "c.bmp"), writeBmp(folder, "d.bmp")};
    std::vector<std::string> arguments{"-j", "1"};
    arguments.insert(arguments.end(), sources.begin(), sources.end());

    const CommandRun result = runCommand(arguments, "", {.err = true, .clock = steppingClock(std::chrono::seconds(1))});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\r0/4: 0 converted\x1b[K"
                          "\r1/4: 1 converted, 1.0 pictures/s, 0:03 left\x1b[K"
                          "\r\x1b[Kquorvanel-convert: " +
                              sources[1] + ": Cannot open file " + sources[1] +
                              " (No such file or directory)\n"
                              "\r2/4: 1 converted, 1 failed, 1.0 pictures/s, 0:02 left\x1b[K"
                              "\r3/4: 2 converted, 1 failed, 1.0 pictures/s, 0:01 left\x1b[K"
                              "\r\x1b[K3 converted, 1 failed in 5.0 s\n");
}

TEST(ConvertCommand, ProgressLineIsRedrawnAtMostTenTimesASecond)
{
    TempDir folder;
    std::vector<std::string> arguments{"-j", "1"};
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
        arguments.push_back(writeBmp(folder, name));
    // 40 ms a reading: of the updates after the first drawing (at 40, 80, 120 and 160 ms; none after
    // the last source), only the one 120 ms after it is drawn.
    const CommandRun result =
        runCommand(arguments, "", {.err = true, .clock = steppingClock(std::chrono::milliseconds(40))});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "\r0/5: 0 converted\x1b[K"
                          "\r3/5: 3 converted, 25.0 pictures/s, 0:00 left\x1b[K"
                          "\r\x1b[K5 converted in 0.2 s\n");
}

// A plan of the sources named, each to the JPEG of the same name, for a report driven by hand.
std::vector<PlannedSource> planOf(const std::vector<std::string>& names)
{
    std::vector<PlannedSource> plan;
    for (const std::string& name : names)
        plan.push_back({.source = name + ".bmp", .destination = name + ".jpg", .refusal = {}, .makesFolders = false});
    return plan;
}

SourceOutcome convertedTo(std::uint64_t bytes)
{
    SourceOutcome outcome;
    outcome.bytesWritten = bytes;
    outcome.quality = 75;
    return outcome;
}

ReportSettings terminalReport(const std::atomic<bool>* stop = nullptr)
{
    ReportSettings settings;
    settings.progress = steppingClock(std::chrono::seconds(1));
    settings.verbose = true;
    settings.stop = stop;
    return settings;
}

// While a large picture converts, the line shows the share of the batch done so far, from its rows. The
// report is refreshed here by hand where the command's ticker would, between rows counted by hand, so
// that what is drawn does not hang on when a thread is scheduled.
TEST(ConvertCommand, ProgressLineMovesWithinALargePicture)
{
    const std::vector<PlannedSource> plan = planOf({"large", "small"});
    std::ostringstream err;
    BatchReport report(err, plan, terminalReport());
    ConversionProgress large;
    large.expectRows(1000);
    report.started(0, large);
    for (int quarter = 0; quarter < 4; ++quarter) {
        large.countRows(250);
        report.refresh();
    }
    report.finished(0, convertedTo(1));

    std::vector<int> percents;              // of each drawing while the large picture, the first of two, was under way
    const std::string drawing = "\r0/2 (";  // "0/2 (25%): 0 converted, ..."
    for (std::size_t at = 0; (at = err.str().find(drawing, at)) != std::string::npos; ++at)
        percents.push_back(std::atoi(err.str().c_str() + at + drawing.size()));
    EXPECT_EQ(percents, (std::vector<int>{13, 25, 38, 50})) << err.str();
}

// Once a stop is signalled the report says nothing more but the sources that converted all the same
// (under -v, with their line): failures then follow from the stop, and the progress line and the
// summary are left off.
TEST(ConvertCommand, AfterAStopOnlyConvertedSourcesAreReported)
{
    const std::vector<PlannedSource> plan = planOf({"a", "b", "c"});
    std::ostringstream err;
    std::atomic<bool> stop{false};
    BatchReport report(err, plan, terminalReport(&stop));
    report.finished(0, convertedTo(100));
    const std::string beforeTheStop = err.str();
    stop = true;
    ConversionProgress underWay;
    underWay.expectRows(10);
    report.started(2, underWay);
    report.refresh();
    SourceOutcome failed;
    failed.failure = "Write error";
    report.finished(1, failed);
    report.finished(2, convertedTo(200));
    EXPECT_FALSE(report.end());

    EXPECT_NE(beforeTheStop.find("a.bmp -> a.jpg, quality 75, 100 bytes\n"), std::string::npos) << beforeTheStop;
    EXPECT_EQ(err.str().substr(beforeTheStop.size()),
              "\r\x1b[Kquorvanel-convert: c.bmp -> c.jpg, quality 75, 200 bytes\n");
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

// Whole parts are given up from the end, the first one cut only when it alone is too wide; one column
// is always left free, since writing the last one wraps on some terminals.
TEST(ConvertCommand, ProgressLineFitsTheWidth)
{
    const std::vector<std::string> parts{"6/10: 3 converted", "1 failed", "4.2 pictures/s"};
    const std::vector<std::pair<std::size_t, std::string>> widths{
        {0, "6/10: 3 converted, 1 failed, 4.2 pictures/s"},
        {44, "6/10: 3 converted, 1 failed, 4.2 pictures/s"},
        {43, "6/10: 3 converted, 1 failed"},
        {28, "6/10: 3 converted, 1 failed"},
        {27, "6/10: 3 converted"},
        {18, "6/10: 3 converted"},
        {10, "6/10: 3 c"},
        {1, ""},
    };
    for (const auto& [width, line] : widths)
        EXPECT_EQ(ProgressLine::fitted(parts, width), line) << width;
}

// The width is asked for at each drawing, so a terminal made narrower (SIGWINCH) is followed at once.
TEST(ConvertCommand, ProgressLineFollowsTheTerminalsWidth)
{
    TempDir folder;
    std::vector<std::string> arguments{"-j", "1"};
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        arguments.push_back(writeBmp(folder, name));
    auto widths = std::make_shared<std::vector<std::size_t>>(std::vector<std::size_t>{80, 40, 12});
    const Terminal terminal{.err = true, .clock = steppingClock(std::chrono::seconds(1)), .columns = [widths] {
                                const std::size_t width = widths->front();
                                if (widths->size() > 1)
                                    widths->erase(widths->begin());
                                return width;
                            }};
    const CommandRun result = runCommand(arguments, "", terminal);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "\r0/3: 0 converted\x1b[K"
                          "\r1/3: 1 converted, 1.0 pictures/s\x1b[K"
                          "\r2/3: 2 conv\x1b[K"
                          "\r\x1b[K3 converted in 4.0 s\n");
}

// -v: one line for each source converted, in source order, above the progress line; none for a
// failure or a skipped source, which have lines of their own or none.
TEST(ConvertCommand, VerboseSaysWhatEachConversionWrote)
{
    TempDir folder;
    const WorkingFolder here(folder);
    writeBmp(folder, "a.bmp");
    writeBmp(folder, "b.bmp", 0x20);
    writeBmp(folder, "c.bmp");
    ASSERT_EQ(runCommand({"c.bmp"}).status, 0);
    const auto size = [](const char* jpeg) { return std::to_string(std::filesystem::file_size(jpeg)); };
    for (const char* option : {"-v", "--verbose"}) {
        SCOPED_TRACE(option);
        const CommandRun result =
            runCommand({option, "-u", "-q", "75", "-j", "3", "a.bmp", "falta.bmp", "b.bmp", "c.bmp"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "quorvanel-convert: a.bmp -> a.jpg, quality 75, " + size("a.jpg") +
                      " bytes\n"
                      "quorvanel-convert: falta.bmp: Cannot open file falta.bmp (No such file or directory)\n"
                      "quorvanel-convert: b.bmp -> b.jpg, quality 75, " +
                      size("b.jpg") + " bytes\n");
        std::filesystem::remove("a.jpg");
        std::filesystem::remove("b.jpg");
    }
    const CommandRun toOutput = runCommand({"-v", "-o", "-", "a.bmp"});
    EXPECT_EQ(toOutput.err,
              "quorvanel-convert: a.bmp -> -, quality 60, " + std::to_string(toOutput.out.size()) + " bytes\n");
}

// -n writes nothing anywhere, and each line it prints holds the size of the file the same command
// without -n writes, whatever the options and wherever the JPEG would have gone.
TEST(ConvertCommand, DryRunWritesNothingAndPrintsTheSizesTheConversionWrites)
{
    TempDir folder;
    const WorkingFolder here(folder);
    writeBmp(folder, "fotos/a.bmp");
    writeBmp(folder, "fotos/sub/b.bmp", 0x20);
    std::filesystem::create_directory("salida");
    const std::vector<std::vector<std::string>> commands{
        {"fotos/a.bmp", "falta.bmp", "fotos/sub/b.bmp"},
        {"-q", "95", "--grayscale", "fotos/a.bmp"},
        {"--progressive", "-q", "7", "-j", "2", "fotos/sub/b.bmp", "fotos/a.bmp"},
        {"-o", "otra.jpg", "fotos/a.bmp"},
        {"-r", "-d", "salida", "-p", "--background=black", "fotos"},
    };
    const auto listing = [] {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
            paths.push_back(entry.path().string());
        std::ranges::sort(paths);
        return paths;
    };
    const std::vector<std::string> before = listing();
    for (const auto& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        for (const char* option : {"-n", "--dry-run"}) {
            std::vector<std::string> dry{option};
            dry.insert(dry.end(), arguments.begin(), arguments.end());
            const CommandRun result = runCommand(dry);
            EXPECT_EQ(listing(), before);
            // The real run, then each printed size against the file it wrote.
            const CommandRun real = runCommand(arguments);
            EXPECT_EQ(result.status, real.status);
            EXPECT_EQ(result.err, real.err);
            std::istringstream lines(result.out);
            std::size_t count = 0;
            for (std::string line; std::getline(lines, line); ++count) {
                const std::string source = line.substr(0, line.find(':'));
                std::string destination = std::filesystem::path(source).replace_extension(".jpg").string();
                if (arguments.front() == "-o")
                    destination = "otra.jpg";
                else if (arguments.front() == "-r")
                    destination = "salida/" + destination.substr(std::string("fotos/").size());
                const std::string quality = arguments.front() == "-q"                     ? arguments[1]
                                            : arguments.size() > 2 && arguments[2] == "7" ? "7"
                                                                                          : "60";
                EXPECT_EQ(line, source + ": " + std::to_string(std::filesystem::file_size(destination)) +
                                    " bytes at quality " + quality);
            }
            EXPECT_EQ(count, arguments.front() == "-q" || arguments.front() == "-o" ? 1u : 2u);
            for (const auto& written : listing())
                if (!std::ranges::binary_search(before, written))
                    std::filesystem::remove_all(written);
        }
    }

    // Standard input, with standard output a terminal: nothing is refused, as nothing is written.
    const std::string bmp = asText(readFileBytes("fotos/a.bmp"));
    const CommandRun fromInput = runCommand({"-n", "-q", "70", "-"}, bmp, Terminal{.out = true});
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(fromInput.out,
              "-: " + std::to_string(runCommand({"-q", "70", "-"}, bmp).out.size()) + " bytes at quality 70\n");
    // -v says what would be written, not that it was.
    const CommandRun verbose = runCommand({"-n", "-v", "-o", "otra.jpg", "fotos/a.bmp"});
    EXPECT_EQ(verbose.err, "quorvanel-convert: fotos/a.bmp would write otra.jpg, quality 60, " +
                               std::to_string(test::commandJpegBytes("fotos/a.bmp", 60).size()) + " bytes\n");
    // -u skips what is up to date, printing nothing for it.
    ASSERT_EQ(runCommand({"fotos/a.bmp"}).status, 0);
    EXPECT_EQ(runCommand({"-n", "-u", "fotos/a.bmp"}).out, "");
}

// --- Names --------------------------------------------------------------------------------------

TEST(PrintableNames, ControlCharactersAndInvalidUtf8AreQuotedAsGnuLsQuotesThem)
{
    const std::vector<std::pair<std::string, std::string>> names{
        {"casa.bmp", "casa.bmp"},
        {"con espacio.bmp", "con espacio.bmp"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7.bmp", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7.bmp"},
        {"a\nb.bmp", "'a'$'\\n''b.bmp'"},
        {"\x1B[2J.bmp", "$'\\033''[2J.bmp'"},
        {"fin\r", "'fin'$'\\r'"},
        {"it's\t\x7F.bmp", "'it'\\''s'$'\\t\\177''.bmp'"},
        {"caf\xE9.bmp", "'caf'$'\\351''.bmp'"},                    // Latin-1, not UTF-8
        {"\xC0\xAF\xED\xA0\x80", "$'\\300\\257\\355\\240\\200'"},  // overlong, surrogate
        {"\xC2\x85x", "$'\\302\\205''x'"},                         // a C1 control
        {"\xE2\x82", "$'\\342\\202'"},                             // cut short
    };
    for (const auto& [name, printed] : names)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

// Every line that names the file shows it quoted: a failure's source and text, -v's line, -d's folder.
TEST(ConvertCommand, NamesWithControlCharactersArePrintedQuoted)
{
    TempDir folder;
    const WorkingFolder here(folder);
    writeBmp(folder, "ojo\x1B[2J.bmp");
    const CommandRun result = runCommand({"-v", "-j", "1", "ojo\x1B[2J.bmp", "a\nb.bmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorvanel-convert: 'ojo'$'\\033''[2J.bmp' -> 'ojo'$'\\033''[2J.jpg', quality 60, " +
                              std::to_string(std::filesystem::file_size("ojo\x1B[2J.jpg")) +
                              " bytes\n"
                              "quorvanel-convert: 'a'$'\\n''b.bmp': Cannot open file 'a'$'\\n''b.bmp' (No such file or "
                              "directory)\n");
    EXPECT_EQ(runCommand({"-d", "no\rhay", "ojo\x1B[2J.bmp"}).err,
              "quorvanel-convert: 'no'$'\\r''hay': Cannot use as the output folder (No such file or directory)\n");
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
