// The command line on trees of files: JPEGs sent to an output folder (-d), folders walked (-r),
// modification times kept (-p), up-to-date destinations skipped (-u), and the progress line's count of
// skipped sources. Collisions under -d and the usage errors of these options are rows of the tables in
// ConvertCommandTest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/CommandHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::CommandRun;
using test::PermissionsRestorer;
using test::readFileBytes;
using test::runCommand;
using test::TempDir;
using test::WorkingFolder;
using test::writeBmp;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

const Bytes earlierContent{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes truncatedBitmap{'B', 'M', 0, 0};

// What a run added to the folder, in the folder's sorted order.
std::vector<std::string> added(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<std::string> made;
    std::ranges::set_difference(after, before, std::back_inserter(made));
    return made;
}

std::vector<std::string> withJobs(const char* jobs, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"-j", jobs};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

// --- Folders walked and the output folder ----------------------------------------------------------

// tree/ holds bitmaps at three depths, a JPEG, a text, two truncated bitmaps (so that the order of
// their lines shows the order of the sources: paths in byte order, "sub.bmp" before "sub/…") and an
// empty folder; out/ is an empty output folder, and lleno/ has a file where a folder is needed.
void makeTree(const TempDir& folder)
{
    writeBmp(folder, "tree/a.BMP", 0x20);
    writeBmp(folder, "tree/b.bmp", 0x40);
    writeBmp(folder, "tree/sub/c.bmp", 0x60);
    writeBmp(folder, "tree/sub/deeper/d.bmp", 0x80);
    writeFileBytes(folder.file("tree/foto.jpg"), test::cjpegBytes(writeBmp(folder, "otra/otra.bmp"), 90));
    writeFileBytes(folder.file("tree/nota.txt"), earlierContent);
    writeFileBytes(folder.file("tree/sub.bmp"), truncatedBitmap);
    writeFileBytes(folder.file("tree/sub/roto.bmp"), truncatedBitmap);
    std::filesystem::create_directories(folder.file("tree/vacia"));
    std::filesystem::create_directories(folder.file("out"));
    std::filesystem::create_directories(folder.file("lleno"));
    writeFileBytes(folder.file("lleno/deeper"), earlierContent);
}

const std::string truncatedLines = "quorvanel-convert: tree/sub.bmp: Stream read error.\n"
                                   "quorvanel-convert: tree/sub/roto.bmp: Stream read error.\n";

struct TreeCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::vector<std::string> made;  // what the run adds to the folder

    friend void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }
};

class Tree : public testing::TestWithParam<TreeCase> { };

// The same files and lines for every -j; each JPEG is the one its source gives on its own, and the
// JPEG and the text met on the walk are not touched.
TEST_P(Tree, ConvertsTheBitmapsFoundWhateverTheJobs)
{
    const TreeCase& expected = GetParam();
    for (const char* jobs : {"1", "16"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        TempDir folder;
        makeTree(folder);
        const WorkingFolder here(folder);
        const auto before = folder.tree();
        const Bytes foto = readFileBytes("tree/foto.jpg");

        const CommandRun result = runCommand(withJobs(jobs, expected.arguments));
        EXPECT_EQ(result.status, expected.status);
        EXPECT_EQ(result.err, expected.err);
        EXPECT_EQ(added(before, folder.tree()), expected.made);
        EXPECT_EQ(readFileBytes("tree/foto.jpg"), foto);
        EXPECT_EQ(readFileBytes("tree/nota.txt"), earlierContent);
        if (std::filesystem::exists("out/sub/deeper/d.jpg")) {
            EXPECT_EQ(readFileBytes("out/sub/deeper/d.jpg"), test::commandJpegBytes("tree/sub/deeper/d.bmp", 60));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Tree,
    testing::Values(
        TreeCase{"BesideTheSources",
                 {"-r", "tree"},
                 1,
                 truncatedLines,
                 {"tree/a.jpg", "tree/b.jpg", "tree/sub/c.jpg", "tree/sub/deeper/d.jpg"}},
        TreeCase{"MirroredBelowTheOutputFolder",
                 {"-r", "-d", "out", "tree"},
                 1,
                 truncatedLines,
                 {"out/a.jpg", "out/b.jpg", "out/sub", "out/sub/c.jpg", "out/sub/deeper", "out/sub/deeper/d.jpg"}},
        TreeCase{"JpegNamedOnTheCommandLineIsStillASource",
                 {"-r", "-d", "out", "tree", "tree/foto.jpg"},
                 1,
                 truncatedLines,
                 {"out/a.jpg", "out/b.jpg", "out/foto.jpg", "out/sub", "out/sub/c.jpg", "out/sub/deeper",
                  "out/sub/deeper/d.jpg"}},
        TreeCase{"NamedFilesIntoTheOutputFolder",
                 {"-d", "out/", "tree/b.bmp", "tree/sub/c.bmp"},
                 0,
                 "",
                 {"out/b.jpg", "out/c.jpg"}},
        TreeCase{"FolderWithoutRecursiveCannotBeOpened",
                 {"tree"},
                 1,
                 "quorvanel-convert: tree: Cannot open file tree (a folder: use -r to convert what it holds)\n",
                 {}},
        TreeCase{"EmptyFolder", {"-r", "tree/vacia"}, 0, "", {}},
        // The output folder itself is never made: it must exist, and is checked once before any work.
        TreeCase{"MissingOutputFolder",
                 {"-r", "-d", "nada", "tree/sub"},
                 1,
                 "quorvanel-convert: nada: Cannot use as the output folder (No such file or directory)\n",
                 {}},
        TreeCase{"OutputFolderIsAFile",
                 {"-d", "tree/nota.txt", "tree/b.bmp", "tree/a.BMP"},
                 1,
                 "quorvanel-convert: tree/nota.txt: Cannot use as the output folder (Not a directory)\n",
                 {}},
        TreeCase{"FileWhereAFolderIsNeeded",
                 {"-r", "-d", "lleno", "tree/sub"},
                 1,
                 "quorvanel-convert: tree/sub/deeper/d.bmp: Cannot create file lleno/deeper/d.jpg (Not a directory)\n"
                 "quorvanel-convert: tree/sub/roto.bmp: Stream read error.\n",
                 {"lleno/c.jpg"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Links to folders met on the walk are not followed, whatever they lead to (the folder itself, its
// parent, a folder outside); a link to a bitmap file is that file, and a dangling link or a loop of
// links is no file. The built program runs, so that a walk that never ended would show as a hang.
TEST(Batch, LinksToFoldersAreNotFollowedAndLoopsEnd)
{
    TempDir folder;
    writeBmp(folder, "tree/a.bmp");
    writeBmp(folder, "tree/sub/b.bmp");
    writeBmp(folder, "afuera/e.bmp");
    std::filesystem::create_directories(folder.file("out"));
    for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{{"tree/loop", "."},
                                                                                       {"tree/up", ".."},
                                                                                       {"tree/sub/back", "../.."},
                                                                                       {"tree/afuera", "../afuera"},
                                                                                       {"tree/enlace.bmp", "a.bmp"},
                                                                                       {"tree/ciclo.bmp", "ciclo2.bmp"},
                                                                                       {"tree/ciclo2.bmp", "ciclo.bmp"},
                                                                                       {"tree/colgado.bmp", "nada.bmp"},
                                                                                       {"arbol", "tree"}})
        std::filesystem::create_symlink(target, folder.file(link));
    const auto before = folder.tree();

    const test::ProgramResult result = test::runProgram(
        QUORVANEL_CONVERT_PROGRAM, {.arguments = {"-r", "-d", folder.file("out"), folder.file("tree")}});
    EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(added(before, folder.tree()),
              (std::vector<std::string>{"out/a.jpg", "out/enlace.jpg", "out/sub", "out/sub/b.jpg"}));

    // A link to a folder named on the command line is walked.
    const auto beforeSecond = folder.tree();
    const test::ProgramResult second =
        test::runProgram(QUORVANEL_CONVERT_PROGRAM, {.arguments = {"-r", folder.file("arbol")}});
    EXPECT_TRUE(second.exitedWith(0)) << second.describe() << "\n" << second.err;
    EXPECT_EQ(added(beforeSecond, folder.tree()),
              (std::vector<std::string>{"tree/a.jpg", "tree/enlace.jpg", "tree/sub/b.jpg"}));
}

// The bitmap extensions are walked, in either case, and no other picture kind: the JPEG, icon and
// metafile files here would fail if they were taken as sources.
TEST(Batch, TheWalkTakesTheBitmapExtensionsAndNoOtherPictureKind)
{
    TempDir folder;
    const WorkingFolder here(folder);
    std::vector<std::string> expected;
    const std::vector<std::pair<std::string, bool>> extensionsWalked{
        {"bmp", true}, {"dib", true}, {"jpg", false}, {"jpeg", false}, {"ico", false}, {"wmf", false}, {"emf", false},
    };
    for (const auto& [lower, walked] : extensionsWalked) {
        std::string upper = lower;
        std::ranges::transform(upper, upper.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        for (const std::string& extension : {lower, upper}) {
            const std::string stem = "tree/" + lower + "-" + extension;
            if (walked) {
                writeBmp(folder, stem + "." + extension);
                expected.push_back(stem + ".jpg");
            } else {
                std::filesystem::create_directories("tree");
                writeFileBytes(stem + "." + extension, truncatedBitmap);
            }
        }
    }
    ASSERT_FALSE(expected.empty());
    std::ranges::sort(expected);
    const auto before = folder.tree();
    const CommandRun result = runCommand({"-r", "tree"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(added(before, folder.tree()), expected);
}

// As an unprivileged user (root may write anywhere): an output subfolder that is read-only fails each
// source that needs it or a folder below it, and a folder of the tree that cannot be read fails as a
// source of its own, in its place among the sources; the rest converts.
TEST(Batch, ReadOnlyOutputSubfolderAndUnreadableSourceFolder)
{
    TempDir folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    writeBmp(folder, "tree/ro/x.bmp");
    writeBmp(folder, "tree/ro/deeper/y.bmp");
    writeBmp(folder, "tree/ok/z.bmp");
    writeBmp(folder, "tree/cerrada/w.bmp");
    std::filesystem::create_directories(folder.file("out/ro"));
    std::filesystem::permissions(folder.file("out"), std::filesystem::perms::all);
    const PermissionsRestorer restoreRo(folder.file("out/ro"));
    const PermissionsRestorer restoreCerrada(folder.file("tree/cerrada"));
    std::filesystem::permissions(folder.file("out/ro"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    std::filesystem::permissions(folder.file("tree/cerrada"), std::filesystem::perms::none);
    if (const std::string why = test::whyOthersCannotEnter(folder.path()); !why.empty())
        GTEST_SKIP() << "the user nobody could not reach the test's folder: " << why;

    const test::ChildOutcome outcome = test::runInChild(
        [&] {
            const WorkingFolder here(folder);
            const CommandRun result = runCommand({"-r", "-d", "out", "tree"});
            return std::to_string(result.status) + "\n" + result.err;
        },
        true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "1\n"
                             "quorvanel-convert: tree/cerrada: Cannot open file tree/cerrada (Permission denied)\n"
                             "quorvanel-convert: tree/ro/deeper/y.bmp: Cannot create file out/ro/deeper/y.jpg "
                             "(Permission denied)\n"
                             "quorvanel-convert: tree/ro/x.bmp: Cannot create file out/ro/x.jpg (Permission denied)\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/ok/z.jpg")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("out/ro/deeper")));
}

// --- Times kept and work skipped ---------------------------------------------------------------------

timespec modificationTime(const std::string& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mtim;
}

void setModificationTime(const std::string& path, timespec time)
{
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A source time with nanoseconds, long past.
constexpr timespec sourceTime{1'600'000'000, 123'456'789};

// Whether the folder's file system keeps the nanoseconds of a time.
bool keepsNanoseconds(const TempDir& folder)
{
    const std::string probe = folder.file("probe");
    writeFileBytes(probe, earlierContent);
    setModificationTime(probe, sourceTime);
    const bool kept = sameTime(modificationTime(probe), sourceTime);
    std::filesystem::remove(probe);
    return kept;
}

// A temporary folder, the working folder for the test, on a file system that keeps the nanoseconds of a
// time: the tests of times that differ by a nanosecond are skipped where they cannot be told apart.
class NanosecondTimes : public testing::Test {
protected:
    void SetUp() override
    {
        if (!keepsNanoseconds(folder))
            GTEST_SKIP() << "the file system does not keep nanoseconds";
        here.emplace(folder);
    }

    TempDir folder;
    std::optional<WorkingFolder> here;
};

// Each spelling of the options; the JPEG has its source's time to the nanosecond, made before it took
// its name, in a new folder below the output folder and in place of an earlier file.
TEST_F(NanosecondTimes, PreserveTimeGivesTheSourcesModificationTime)
{
    setModificationTime(writeBmp(folder, "tree/sub/x.bmp"), sourceTime);
    std::filesystem::create_directories("out");

    const std::vector<std::vector<std::string>> spellings{
        {"-d", "out", "-r", "-p", "tree"},
        {"-dout", "-rp", "tree"},
        {"--output-dir", "out", "--recursive", "--preserve-time", "tree"},
        {"--output-dir=out", "-r", "--preserve-time", "tree"},
    };
    for (const auto& arguments : spellings) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        std::filesystem::remove_all("out/sub");
        EXPECT_EQ(runCommand(arguments).status, 0);
        EXPECT_TRUE(sameTime(modificationTime("out/sub/x.jpg"), sourceTime));
    }

    writeFileBytes("tree/sub/x.jpg", earlierContent);
    EXPECT_EQ(runCommand({"-p", "tree/sub/x.bmp"}).status, 0);
    EXPECT_TRUE(sameTime(modificationTime("tree/sub/x.jpg"), sourceTime));
    EXPECT_NE(readFileBytes("tree/sub/x.jpg"), earlierContent);

    EXPECT_EQ(runCommand({"-o", "sin-p.jpg", "tree/sub/x.bmp"}).status, 0);
    EXPECT_FALSE(sameTime(modificationTime("sin-p.jpg"), sourceTime));
}

struct UpdateCase {
    const char* name;
    // Puts something at casa.jpg, or nothing, beside casa.bmp (of sourceTime).
    std::function<void()> prepare;
    int status;
    std::string err;
    bool kept;  // casa.jpg still holds what it held

    friend void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }
};

class Update : public NanosecondTimes, public testing::WithParamInterface<UpdateCase> { };

// "Not older than" to the nanosecond; a skipped source is silent and counts as converted.
TEST_P(Update, SkipsADestinationNotOlderThanItsSource)
{
    setModificationTime(writeBmp(folder, "casa.bmp"), sourceTime);
    GetParam().prepare();
    const auto before = std::filesystem::is_regular_file("casa.jpg") ? readFileBytes("casa.jpg") : Bytes{};

    const CommandRun result = runCommand({"-u", "casa.bmp"});
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, GetParam().err);
    if (GetParam().kept) {
        EXPECT_EQ(readFileBytes("casa.jpg"), before);
    } else if (GetParam().status == 0) {
        EXPECT_EQ(readFileBytes("casa.jpg"), test::commandJpegBytes("casa.bmp", 60));
    }
}

// An earlier casa.jpg of the source's time moved by `offset` nanoseconds.
std::function<void()> earlierAt(long long offset)
{
    return [offset] {
        writeFileBytes("casa.jpg", earlierContent);
        const long long nanoseconds = sourceTime.tv_nsec + offset;
        setModificationTime("casa.jpg", {sourceTime.tv_sec + nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000});
    };
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Update,
    testing::Values(UpdateCase{"NewerDestinationIsKept", earlierAt(1'000'000'000), 0, "", true},
                    UpdateCase{"DestinationOfTheSameNanosecondIsKept", earlierAt(0), 0, "", true},
                    UpdateCase{"DestinationOlderByANanosecondIsReplaced", earlierAt(-1), 0, "", false},
                    UpdateCase{"MissingDestinationIsMade", [] {}, 0, "", false},
                    UpdateCase{"LinkToANewerFileIsKept",
                               [] {
                                   earlierAt(1)();
                                   std::filesystem::rename("casa.jpg", "real.jpg");
                                   std::filesystem::create_symlink("real.jpg", "casa.jpg");
                               },
                               0, "", true},
                    UpdateCase{"NewerFolderInTheWayStillFails", [] { std::filesystem::create_directory("casa.jpg"); },
                               1, "quorvanel-convert: casa.bmp: Cannot create file casa.jpg (Is a directory)\n",
                               false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A JPEG source is its own destination, always as new as itself: refused as without -u, not skipped.
TEST(Batch, UpdateStillRefusesAJpegThatIsItsOwnDestination)
{
    TempDir folder;
    const WorkingFolder here(folder);
    writeFileBytes("foto.jpg", test::cjpegBytes(writeBmp(folder, "casa.bmp"), 90));
    const CommandRun result = runCommand({"-u", "foto.jpg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorvanel-convert: foto.jpg: Source and destination are the same file: foto.jpg.\n");
}

// The skipped sources are counted apart; the speed and the time left come from the converted ones. The
// clock moves a second at each reading.
TEST(Batch, ProgressLineCountsSkippedSources)
{
    TempDir folder;
    const WorkingFolder here(folder);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        writeBmp(folder, name);
    ASSERT_EQ(runCommand({"a.bmp", "b.bmp"}).status, 0);
    const test::Terminal terminal{.err = true, .clock = test::steppingClock(std::chrono::seconds(1))};
    const CommandRun result = runCommand({"-j", "1", "-u", "a.bmp", "b.bmp", "c.bmp", "d.bmp"}, "", terminal);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "\r0/4: 0 converted\x1b[K"
                          "\r1/4: 0 converted, 1 skipped\x1b[K"
                          "\r2/4: 0 converted, 2 skipped\x1b[K"
                          "\r3/4: 1 converted, 2 skipped, 0.3 pictures/s, 0:03 left\x1b[K"
                          "\r\x1b[K2 converted, 2 skipped in 5.0 s\n");
}

}  // namespace
}  // namespace quorvanel
