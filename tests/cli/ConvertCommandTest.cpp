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

TEST(ConvertCommand, EachFailurePrintsTheErrorBoxTextAndTheRestStillConvert)
{
    TempDir folder;
    const std::string good = writeBmp(folder, "buena.bmp");
    const CommandRun result = run({folder.file("falta.bmp"), good, folder.file("nota.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quorvanel-convert: Cannot open file " + folder.file("falta.bmp") +
                              ".\n"
                              "quorvanel-convert: Unknown picture file extension (.txt)\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("buena.jpg")));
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
