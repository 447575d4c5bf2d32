// A replaced file keeps its owner and group; where they cannot be kept, its set-user-ID and
// set-group-ID bits go, so that replacing a file never makes a set-id file in another's name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/files/DestinationFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;

const std::vector<std::uint8_t> newContent{'n', 'e', 'w'};

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;

    bool operator==(const Ownership&) const = default;
};

void PrintTo(const Ownership& o, std::ostream* out)
{
    *out << o.owner << ":" << o.group << " " << std::oct << o.mode;
}

Ownership ownershipOf(const std::string& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_gid, static_cast<mode_t>(status.st_mode & 07777)};
}

// A file of `ownership` with earlier content, in a folder everyone may write.
std::string makeOwnedFile(const TempDir& folder, const Ownership& ownership)
{
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::string path = folder.file("x.jpg");
    test::writeFileBytes(path, std::vector<std::uint8_t>{'o', 'l', 'd'});
    EXPECT_EQ(::chown(path.c_str(), ownership.owner, ownership.group), 0);
    EXPECT_EQ(::chmod(path.c_str(), ownership.mode), 0);
    return path;
}

// Root replaces a set-user-ID file of nobody's that its group may write: the new file is still nobody's,
// not a set-user-ID file of root's.
TEST(ReplacedOwner, RootKeepsTheOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner";
    TempDir folder;
    const Ownership nobodysFile{test::nobody, test::nobody, 04764};
    const std::string path = makeOwnedFile(folder, nobodysFile);

    replaceFileContents(path, newContent);
    EXPECT_EQ(test::readFileBytes(path), newContent);
    EXPECT_EQ(ownershipOf(path), nobodysFile);
}

// A user who may write root's set-id file but cannot give files away replaces it with a file of its
// own, without the set-id bits.
TEST(ReplacedOwner, AnotherUserDropsTheSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of root's that another user may write";
    TempDir folder;
    const std::string path = makeOwnedFile(folder, {0, 0, 06766});

    const test::ChildOutcome outcome = test::runInChild(
        [&] {
            replaceFileContents(path, newContent);
            return std::string("replaced");
        },
        true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "replaced");
    EXPECT_EQ(test::readFileBytes(path), newContent);
    EXPECT_EQ(ownershipOf(path), (Ownership{test::nobody, test::nobody, 0766}));
}

}  // namespace
}  // namespace quorvanel
