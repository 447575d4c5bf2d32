// A file the user may write, in a folder where the user may not make files, is replaced in place: no
// temporary file can be made beside it. Its new content is made whole before the file is touched, so a
// writer that fails leaves it as it was; it keeps its inode, owner and mode, and nothing else appears.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/files/DestinationFile.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

const Bytes shortContent{'n', 'e', 'w'};
const Bytes longContent(300000, 0x5A);  // more than the first buffer and the earlier file

struct InPlaceCase {
    const char* name;
    Bytes earlier;
    std::function<void(ByteSink&)> write;
    const char* outcome;  // "replaced", or the failure's message
    Bytes expected;
};

void PrintTo(const InPlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

std::function<void(ByteSink&)> writes(const Bytes& content)
{
    return [&content](ByteSink& file) {
        if (!file.write(content))
            throw EOutOfMemory();
    };
}

class InPlace : public testing::TestWithParam<InPlaceCase> { };

TEST_P(InPlace, ReplacesAFileInAFolderThatTakesNoNewFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of root's holding another user's file";
    const InPlaceCase& c = GetParam();
    TempDir folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    const std::string path = folder.file("x.jpg");
    test::writeFileBytes(path, c.earlier);
    ASSERT_EQ(::chown(path.c_str(), test::nobody, test::nobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before { };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const timespec time{1700000000, 0};

    const test::ChildOutcome outcome = test::runInChild(
        [&] {
            try {
                replaceFileContents(path, c.write, time);
                return std::string("replaced");
            } catch (const Exception& failure) {
                return messageWithCause(failure);
            }
        },
        true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    EXPECT_EQ(*outcome.text, c.outcome);
    EXPECT_EQ(test::readFileBytes(path), c.expected);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"x.jpg"});
    struct stat after { };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, test::nobody);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (std::string(c.outcome) == "replaced") {
        EXPECT_EQ(after.st_mtim.tv_sec, time.tv_sec);
    }
}

INSTANTIATE_TEST_SUITE_P(DestinationFile, InPlace,
                         testing::Values(InPlaceCase{"ShorterThanTheEarlierFile", Bytes(5000, 'o'),
                                                     writes(shortContent), "replaced", shortContent},
                                         InPlaceCase{"LongerThanTheEarlierFile", Bytes{'o', 'l', 'd'},
                                                     writes(longContent), "replaced", longContent},
                                         // The encoder fails half way: nothing of it has reached the file.
                                         InPlaceCase{"WriterThatFailsLeavesTheFile", Bytes{'o', 'l', 'd'},
                                                     [](ByteSink& file) {
                                                         (void)file.write(shortContent);
                                                         throw EOutOfMemory();
                                                     },
                                                     "Out of memory", Bytes{'o', 'l', 'd'}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The whole conversion, as nobody, of a picture into nobody's JPEG in root's folder: the file holds what
// a conversion to a new file writes.
TEST(InPlace, ConversionReplacesTheUsersFileInAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of root's holding another user's file";
    TempDir folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all & ~std::filesystem::perms::group_write &
                                                    ~std::filesystem::perms::others_write);
    const std::string source = folder.file("casa.bmp");
    test::writeFileBytes(source, test::gradientBmp(40, 30));
    ASSERT_EQ(test::conversionMessage(source, folder.file("expected.jpg")), "");
    const std::string destination = folder.file("casa.jpg");
    test::writeFileBytes(destination, test::earlierContent);
    ASSERT_EQ(::chown(destination.c_str(), test::nobody, test::nobody), 0);

    const test::ChildOutcome outcome =
        test::runInChild([&] { return test::conversionMessage(source, destination); }, true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "");
    EXPECT_EQ(test::readFileBytes(destination), test::readFileBytes(folder.file("expected.jpg")));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"casa.bmp", "casa.jpg", "expected.jpg"}));
}

}  // namespace
}  // namespace quorvanel
