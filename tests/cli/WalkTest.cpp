// A walk (-r) that nothing can lead outside its tree: a tree of any depth is walked without running out
// of stack, and a folder swapped for a link between the listing and the conversion leads nowhere, for
// the sources as for the destinations. Links met on the walk are rows of BatchTest.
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

}  // namespace
}  // namespace quorvanel
