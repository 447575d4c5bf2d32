// The temporary file's life in a destination's folder: invisible while it is written where the file
// system allows, and what removeTemporaryFilesInFlight (a signal handler's cleanup) takes away. The
// cleanup closes the registry for good, so those cases run in a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "conversion/files/FileDescriptor.h"
#include "conversion/files/TemporaryFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

const std::vector<std::uint8_t> someBytes{'j', 'p', 'e', 'g'};

FileDescriptor openFolder(const test::TempDir& folder)
{
    return FileDescriptor(::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

TEST(TemporaryFile, UnnamedFileIsInvisibleUntilNamedAndRenamed)
{
    test::TempDir folder;
    const FileDescriptor folderFd = openFolder(folder);
    TemporaryFile file(folderFd.get(), TemporaryFile::Naming::Unnamed);
    if (!file.created())
        GTEST_SKIP() << "this file system makes no unnamed files";
    ASSERT_TRUE(file.writeAll(someBytes));
    EXPECT_TRUE(folder.entries().empty());
    ASSERT_TRUE(file.giveTemporaryName());
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.renameTo("casa.jpg"));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"casa.jpg"});
    EXPECT_EQ(test::readFileBytes(folder.file("casa.jpg")), someBytes);
}

TEST(TemporaryFile, CleanupRemovesTheNamesInFlightAndRefusesNewOnes)
{
    for (const auto naming : {TemporaryFile::Naming::Named, TemporaryFile::Naming::Unnamed}) {
        test::TempDir folder;
        const test::ChildOutcome outcome = test::runInChild(
            [&] {
                const FileDescriptor folderFd = openFolder(folder);
                TemporaryFile inFlight(folderFd.get(), naming);
                if (!inFlight.created() || !inFlight.writeAll(someBytes) || !inFlight.giveTemporaryName())
                    return std::string("no file in flight");
                if (folder.entries().size() != 1)
                    return std::string("the name in flight is not there");
                removeTemporaryFilesInFlight();
                if (!folder.entries().empty())
                    return std::string("the file in flight is still there");
                TemporaryFile named(folderFd.get(), TemporaryFile::Naming::Named);
                TemporaryFile unnamed(folderFd.get(), TemporaryFile::Naming::Unnamed);
                if (named.created() || (unnamed.created() && unnamed.giveTemporaryName()))
                    return std::string("a new name was made after the cleanup");
                return std::string("ok");
            },
            false);
        EXPECT_EQ(outcome.text.value_or(outcome.whyNot), "ok");
        EXPECT_TRUE(folder.entries().empty());
    }
}

}  // namespace
}  // namespace quorvanel
