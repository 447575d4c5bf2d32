// A walk (-r) that nothing can lead outside its tree: a tree of any depth is walked without running out
// of stack; a folder swapped for a link while the walk lists its parent, or between the listing and the
// conversion, leads nowhere, for the sources as for the destinations; a link left in the tree, to a
// source or in a destination's place, is followed only within it. Loops of links and links to folders
// are rows of BatchTest.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/files/FolderTree.h"
#include "tests/cli/CommandHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeBmp;
using test::writeFileBytes;

// --- A tree deeper than any path ---------------------------------------------------------------------

constexpr int deepTree = 19'000;  // "d/" 19 000 times: far past PATH_MAX, and past the stack of a recursive walk

// Makes `depth` folders "d", each in the one before, below `top`, a folder at a time (no system call
// takes a path that long), with `bmp` copied into the deepest as "x.bmp".
void makeDeepTree(const std::string& top, int depth, const std::string& bmp)
{
    std::filesystem::create_directories(top);
    int current = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && current >= 0; ++level) {
        ASSERT_EQ(::mkdirat(current, "d", 0777), 0) << "level " << level;
        const int next = ::openat(current, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = next;
    }
    ASSERT_GE(current, 0);
    const std::vector<std::uint8_t> bytes = readFileBytes(bmp);
    const int file = ::openat(current, "x.bmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
    ::close(current);
}

// The names in the deepest folder of such a tree.
std::vector<std::string> deepestEntries(const std::string& top)
{
    int current = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int next; current >= 0 && (next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;) {
        ::close(current);
        current = next;
    }
    std::vector<std::string> names;
    if (DIR* folder = ::fdopendir(current)) {
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    std::ranges::sort(names);
    return names;
}

// Takes such a tree down from the bottom, a level at a time: removing it from the top would hold a
// descriptor per level, and moving levels up costs the system a walk up the tree at every move.
class DeepTreeRemover {
public:
    explicit DeepTreeRemover(std::string top) : top_(std::move(top)) { }
    DeepTreeRemover(const DeepTreeRemover&) = delete;
    DeepTreeRemover& operator=(const DeepTreeRemover&) = delete;
    ~DeepTreeRemover()
    {
        int current = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int depth = 0;
        for (int next; current >= 0 && (next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;
             ++depth) {
            ::close(current);
            current = next;
        }
        for (; current >= 0 && depth > 0; --depth) {
            const int up = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (DIR* folder = ::fdopendir(current)) {
                while (const dirent* entry = ::readdir(folder))
                    (void)::unlinkat(::dirfd(folder), entry->d_name, 0);
                ::closedir(folder);
            }
            (void)::unlinkat(up, "d", AT_REMOVEDIR);
            current = up;
        }
        if (current >= 0)
            ::close(current);
    }

private:
    std::string top_;
};

// Where a deep tree is quick to make and remove: in memory where the system offers a folder there (on
// some disks each folder removed costs milliseconds), else with the other temporary files.
std::filesystem::path deepTreeParent()
{
    const std::filesystem::path memory = "/dev/shm";
    return ::access(memory.c_str(), W_OK | X_OK) == 0 ? memory : std::filesystem::temp_directory_path();
}

// The built program runs, with the stack a process usually gets, so that a walk that recursed would
// crash rather than pass where the stack happens to be unlimited.
TEST(Walk, ATreeDeeperThanAnyPathIsWalkedAndConverted)
{
    TempDir folder(deepTreeParent());
    const DeepTreeRemover remover(folder.file("tree"));
    makeDeepTree(folder.file("tree"), deepTree, writeBmp(folder, "x.bmp"));
    if (HasFatalFailure())
        return;

    const test::ProgramResult result =
        test::runProgram(QUORVANEL_CONVERT_PROGRAM, {
                                                        .arguments = {"-r", folder.file("tree")},
                                                        .inChild =
                                                            [] {
                                                                const rlimit eightMiB{8u << 20, 8u << 20};
                                                                ::setrlimit(RLIMIT_STACK, &eightMiB);
                                                            },
                                                    });
    EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err.substr(0, 200);
    EXPECT_EQ(deepestEntries(folder.file("tree")), (std::vector<std::string>{"x.bmp", "x.jpg"}));
}

// --- Folders swapped for links ---------------------------------------------------------------------

const std::vector<std::uint8_t> earlierContent{'e', 'a', 'r', 'l', 'i', 'e', 'r'};

struct SwapCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* swapped;  // replaced, once the batch is planned, by a link to the outside
    const char* linkTo;
    const char* failure;  // the batch's one line, if any
};

void PrintTo(const SwapCase& c, std::ostream* out)
{
    *out << c.name;
}

// tree/sub/x.bmp is walked; outside/ holds a picture and a JPEG of the same names, which the run must
// neither read nor replace, whatever is swapped for a link to them.
class SwappedForALink : public testing::TestWithParam<SwapCase> { };

TEST_P(SwappedForALink, LeadsNowhere)
{
    const SwapCase& c = GetParam();
    TempDir folder;
    const test::WorkingFolder here(folder);
    writeBmp(folder, "tree/sub/x.bmp", 0x20);
    writeBmp(folder, "outside/x.bmp", 0xE0);
    writeFileBytes(folder.file("outside/x.jpg"), earlierContent);
    std::filesystem::create_directories(folder.file("out/sub"));
    const auto outsideBefore = test::readFileBytes(folder.file("outside/x.jpg"));

    const test::CommandRun result = test::runCommand(c.arguments, "", {}, [&] {
        std::filesystem::rename(c.swapped, std::string(c.swapped) + ".moved");
        std::filesystem::create_symlink(c.linkTo, c.swapped);
    });
    EXPECT_EQ(result.status, std::string(c.failure).empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.failure);
    EXPECT_EQ(readFileBytes(folder.file("outside/x.jpg")), outsideBefore);
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("outside")))
        outside.push_back(entry.path().filename().string());
    std::ranges::sort(outside);
    EXPECT_EQ(outside, (std::vector<std::string>{"x.bmp", "x.jpg"}));
}

INSTANTIATE_TEST_SUITE_P(
    Walk, SwappedForALink,
    testing::Values(
        SwapCase{
            "SourceFolder",
            {"-r", "tree"},
            "tree/sub",
            "../outside",
            "quorvanel-convert: tree/sub/x.bmp: Cannot open file tree/sub/x.bmp (Too many levels of symbolic links)\n"},
        // The folder named on the command line was opened once, for the walk: the run goes on in it.
        SwapCase{"NamedFolder", {"-r", "tree"}, "tree", "outside", ""},
        SwapCase{"OutputSubfolder",
                 {"-r", "-d", "out", "tree"},
                 "out/sub",
                 "../outside",
                 "quorvanel-convert: tree/sub/x.bmp: Cannot create file out/sub/x.jpg (Not a directory)\n"},
        // A file that was regular when walked is not followed once it is a link.
        SwapCase{"SourceFile",
                 {"-r", "tree"},
                 "tree/sub/x.bmp",
                 "../../outside/x.bmp",
                 "quorvanel-convert: tree/sub/x.bmp: Cannot open file tree/sub/x.bmp (Too many levels of symbolic "
                 "links)\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The walk itself enters no folder that became a link after it was listed: here each folder is swapped
// while the walk lists a folder beside it, before the walk comes to it. It is reported as a folder that
// cannot be read, and nothing of what the link leads to is found.
TEST(Walk, AFolderSwappedForALinkDuringTheListingIsNotEntered)
{
    TempDir folder;
    writeBmp(folder, "tree/p/p.bmp");
    writeBmp(folder, "tree/q/q.bmp");
    writeBmp(folder, "outside/secret.bmp");
    // The first folder walked swaps the other, whichever readdir gives first.
    std::string swapped;
    const auto swapOther = [&](std::string_view name) {
        if (swapped.empty() && (name == "p.bmp" || name == "q.bmp")) {
            swapped = name == "p.bmp" ? "q" : "p";
            std::filesystem::rename(folder.file("tree/" + swapped), folder.file("tree/" + swapped + ".moved"));
            std::filesystem::create_symlink("../outside", folder.file("tree/" + swapped));
        }
        return true;
    };

    const WalkedFolder walked = filesBelow(folder.file("tree"), swapOther);
    ASSERT_FALSE(swapped.empty());
    const std::string kept = swapped == "q" ? "p" : "q";
    ASSERT_EQ(walked.files.size(), 2u);
    EXPECT_EQ(walked.files[0].below, kept + "/" + kept + ".bmp");
    EXPECT_FALSE(walked.files[0].unreadableFolder);
    EXPECT_EQ(walked.files[1].below, swapped);
    EXPECT_TRUE(walked.files[1].unreadableFolder);
    EXPECT_EQ(walked.files[1].error, ENOTDIR);  // O_DIRECTORY | O_NOFOLLOW meets a link
}

// A folder that cannot be opened for want of descriptors says so, not "Input/output error": the walk
// keeps the system's reason from the moment it failed.
TEST(Walk, AFolderOpenedWithNoDescriptorLeftFailsWithTheSystemsReason)
{
#ifdef __SANITIZE_ADDRESS__
    // UBSan checks a virtual call's object by writing its memory to a pipe; with no descriptor left for
    // the pipe it reports every such object as invalid, so a sanitized program cannot run at this limit.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to check virtual calls";
#endif
    TempDir folder;
    const test::WorkingFolder here(folder);
    writeBmp(folder, "deep/d1/d2/d3/x.bmp");

    const test::ProgramResult result =
        test::runProgram(QUORVANEL_CONVERT_PROGRAM, {
                                                        .arguments = {"-r", "deep"},
                                                        .inChild =
                                                            [] {
                                                                const rlimit six{6, 6};
                                                                ::setrlimit(RLIMIT_NOFILE, &six);
                                                            },
                                                    });
    EXPECT_TRUE(result.exitedWith(1)) << result.describe() << "\n" << result.err;
    EXPECT_NE(result.err.find("(Too many open files)"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Input/output error"), std::string::npos) << result.err;
}

// --- Links left in the tree --------------------------------------------------------------------------

// Root converts a tree that the user nobody owns, where the user has left links: to a source, or in a
// JPEG's place. A link is followed only where it leads within the walked folder (or -d's); one that
// leads out, live or dangling, to a file or a folder, fails its source (a destination) or is no
// source (a bitmap), and nothing outside is read, changed or made.
struct LinkCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* link;
    std::string target;  // "{folder}" stands for the test's folder, for absolute links
    std::string failure;
    std::vector<std::string> added;  // below the test's folder
    const char* jpeg;                // a file that must hold a JPEG afterwards, if any
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class LinkInTheTree : public testing::TestWithParam<LinkCase> { };

const std::string outOfTheTree = " (a symbolic link leading out of the tree)\n";

TEST_P(LinkInTheTree, IsFollowedOnlyWithinIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, converting a tree another user owns";
    const LinkCase& c = GetParam();
    TempDir folder;
    const test::WorkingFolder here(folder);
    writeBmp(folder, "tree/a.bmp", 0x20);
    writeFileBytes(folder.file("tree/other.jpg"), earlierContent);
    std::filesystem::create_directories(folder.file("tree/sub"));
    std::filesystem::create_directories(folder.file("out"));
    writeBmp(folder, "rootonly/secret.bmp", 0xE0);
    writeFileBytes(folder.file("rootonly/secret"), earlierContent);
    for (const char* owned : {"tree", "tree/a.bmp", "tree/other.jpg", "tree/sub", "out"})
        ASSERT_EQ(::chown(owned, test::nobody, test::nobody), 0) << owned;
    ASSERT_EQ(::chmod("rootonly", 0700), 0);
    ASSERT_EQ(::chmod("rootonly/secret", 0600), 0);
    ASSERT_EQ(::chmod("rootonly/secret.bmp", 0600), 0);
    std::string target = c.target;
    if (const auto at = target.find("{folder}"); at != std::string::npos)
        target.replace(at, 8, folder.path().string());
    std::filesystem::create_symlink(target, c.link);
    ASSERT_EQ(::lchown(c.link, test::nobody, test::nobody), 0);
    const auto before = folder.tree();

    const test::CommandRun result = test::runCommand(c.arguments);
    EXPECT_EQ(result.status, c.failure.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.failure);
    std::vector<std::string> added;
    const auto after = folder.tree();
    std::ranges::set_difference(after, before, std::back_inserter(added));
    EXPECT_EQ(added, c.added);
    if (*c.jpeg) {
        EXPECT_EQ(readFileBytes(c.jpeg).at(0), 0xFF) << c.jpeg;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(c.link));
    EXPECT_EQ(readFileBytes("rootonly/secret"), earlierContent);
    struct stat secret { };
    ASSERT_EQ(::stat("rootonly/secret", &secret), 0);
    EXPECT_EQ(secret.st_mode & 07777, 0600u);
    EXPECT_EQ(secret.st_uid, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, LinkInTheTree,
    testing::Values(
        LinkCase{"DestinationWithinTheTree", {"-r", "tree"}, "tree/a.jpg", "other.jpg", "", {}, "tree/other.jpg"},
        LinkCase{"DestinationAbsoluteWithinTheTree",
                 {"-r", "tree"},
                 "tree/a.jpg",
                 "{folder}/tree/other.jpg",
                 "",
                 {},
                 "tree/other.jpg"},
        LinkCase{"DestinationDanglingWithinTheTree",
                 {"-r", "tree"},
                 "tree/a.jpg",
                 "sub/new.jpg",
                 "",
                 {"tree/sub/new.jpg"},
                 "tree/sub/new.jpg"},
        LinkCase{"DestinationOutside",
                 {"-r", "tree"},
                 "tree/a.jpg",
                 "../rootonly/secret",
                 "quorvanel-convert: tree/a.bmp: Cannot create file tree/a.jpg" + outOfTheTree,
                 {},
                 ""},
        LinkCase{"DestinationAbsoluteOutside",
                 {"-r", "tree"},
                 "tree/a.jpg",
                 "{folder}/rootonly/secret",
                 "quorvanel-convert: tree/a.bmp: Cannot create file tree/a.jpg" + outOfTheTree,
                 {},
                 ""},
        LinkCase{"DestinationDanglingOutside",
                 {"-r", "tree"},
                 "tree/a.jpg",
                 "../rootonly/new.jpg",
                 "quorvanel-convert: tree/a.bmp: Cannot create file tree/a.jpg" + outOfTheTree,
                 {},
                 ""},
        LinkCase{"DestinationToAFolderOutside",
                 {"-r", "tree"},
                 "tree/a.jpg",
                 "../rootonly",
                 "quorvanel-convert: tree/a.bmp: Cannot create file tree/a.jpg" + outOfTheTree,
                 {},
                 ""},
        // -u compares the times of the files the conversion would read and write: not the outside file's.
        LinkCase{"UpdateWithTheDestinationOutside",
                 {"-r", "-u", "tree"},
                 "tree/a.jpg",
                 "../rootonly/secret",
                 "quorvanel-convert: tree/a.bmp: Cannot create file tree/a.jpg" + outOfTheTree,
                 {},
                 ""},
        LinkCase{"OutputFolderDestinationOutside",
                 {"-r", "-d", "out", "tree"},
                 "out/a.jpg",
                 "../rootonly/secret",
                 "quorvanel-convert: tree/a.bmp: Cannot create file out/a.jpg" + outOfTheTree,
                 {},
                 ""},
        LinkCase{"SourceWithinTheTree",
                 {"-r", "tree"},
                 "tree/sub/l.bmp",
                 "../a.bmp",
                 "",
                 {"tree/a.jpg", "tree/sub/l.jpg"},
                 "tree/sub/l.jpg"},
        LinkCase{"SourceOutside", {"-r", "tree"}, "tree/steal.bmp", "../rootonly/secret.bmp", "", {"tree/a.jpg"}, ""},
        LinkCase{"SourceAbsoluteOutside",
                 {"-r", "tree"},
                 "tree/steal.bmp",
                 "{folder}/rootonly/secret.bmp",
                 "",
                 {"tree/a.jpg"},
                 ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace quorvanel
