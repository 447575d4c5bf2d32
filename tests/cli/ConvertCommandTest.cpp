// The command line: its options, its silence on success, one line per failed source, exit statuses.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/ConvertCommand.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun run(std::vector<std::string> arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = runConvertCommand(arguments, out, err);
    return {status, out.str(), err.str()};
}

std::string writeBmp(const TempDir& folder, const std::string& name)
{
    const std::vector<std::uint8_t> rgb(12 * 10 * 3, 0x80);
    test::writePlainBmp24(folder.file(name), 12, 10, rgb);
    return folder.file(name);
}

TEST(ConvertCommand, ConvertsSilentlyToTheDerivedDestinationAtQuality60)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    const CommandRun result = run({source});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::readFileBytes(folder.file("casa.jpg")), test::cjpegBytes(source, 60));
}

TEST(ConvertCommand, QualityAndDestinationOptions)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp");
    EXPECT_EQ(run({"-q", "100", "-o", folder.file("otra.jpg"), source}).status, 0);
    EXPECT_EQ(test::readFileBytes(folder.file("otra.jpg")), test::cjpegBytes(source, 100));
    EXPECT_EQ(run({"-q", "1", "--", source}).status, 0);
    EXPECT_EQ(test::readFileBytes(folder.file("casa.jpg")), test::cjpegBytes(source, 1));
}

TEST(ConvertCommand, EachFailurePrintsTheErrorBoxTextInSourceOrderAndTheRestStillConvert)
{
    TempDir folder;
    const std::vector<std::string> sources{folder.file("falta.bmp"), writeBmp(folder, "a.bmp"), folder.file("nota.txt"),
                                           writeBmp(folder, "b.bmp"), writeBmp(folder, "c.bmp"), folder.file("falta2.bmp")};
    const std::string expected = "quorvanel-convert: Cannot open file " + folder.file("falta.bmp") +
                                 ".\n"
                                 "quorvanel-convert: Unknown picture file extension (.txt)\n"
                                 "quorvanel-convert: Cannot open file " +
                                 folder.file("falta2.bmp") + ".\n";
    for (const char* jobs : {"1", "3", "16"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        std::vector<std::string> arguments{"-j", jobs};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const CommandRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, expected);
        for (const char* converted : {"a.jpg", "b.jpg", "c.jpg"}) {
            EXPECT_TRUE(std::filesystem::exists(folder.file(converted))) << converted;
            std::filesystem::remove(folder.file(converted));
        }
    }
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
        {"-q"},
        {"-o", folder.file("x.jpg"), source, source},
        {"-x", source},
        {"-j", "0", source},
        {"-j", "dos", source},
    };
    for (const auto& arguments : unusable) {
        const CommandRun result = run(arguments);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(result.err.find("Usage: quorvanel-convert"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("casa.jpg")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("x.jpg")));
}

TEST(ConvertCommand, HelpAndVersion)
{
    const CommandRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quorvanel-convert", 0), 0u);
    EXPECT_EQ(run({"--version"}).out, "quorvanel-convert 1.0.0.0\n");
}

}  // namespace
}  // namespace quorvanel
