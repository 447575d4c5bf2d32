// The conversion's files on Windows: names beyond the ANSI code page, paths beyond 260 characters, a
// destination another program holds open, and walks that meet junctions and symbolic links to folders
// outside the tree. (That a failed conversion keeps an earlier destination byte for byte and leaves no
// temporary file is ConversionTest's table, which runs here too.) Paths are built as the wide paths
// Windows takes and given to the conversion as UTF-8, as the command line and the window give them.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/files/DestinationFile.h"
#include "conversion/files/FileLocation.h"
#include "conversion/files/FolderTree.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The "\\?\" form, which the API takes at any length (`path` is absolute).
std::wstring longForm(const fs::path& path)
{
    return L"\\\\?\\" + path.wstring();
}

Bytes readAll(const fs::path& path)
{
    const HANDLE file = ::CreateFileW(longForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    Bytes bytes;
    std::uint8_t chunk[4096];
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got != 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    ::CloseHandle(file);
    return bytes;
}

void writeAll(const fs::path& path, const Bytes& bytes)
{
    const HANDLE file =
        ::CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool whole = file != INVALID_HANDLE_VALUE &&
                       ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    ::CloseHandle(file);
    ASSERT_TRUE(whole) << utf8(path);
}

std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((longForm(folder) + L"\\*").c_str(), &found);
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found)) {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(utf8(fs::path(name)));
    }
    ::FindClose(search);
    std::ranges::sort(names);
    return names;
}

// The conversion's message with its cause, "" when it succeeded.
std::string convert(const fs::path& source, const fs::path& destination)
{
    try {
        TPicture holder;
        test::convertAtQuality(holder, utf8(source), utf8(destination), 75);
        return "";
    } catch (const Exception& failure) {
        return messageWithCause(failure);
    }
}

// A 40 × 30 gradient as a plain bitmap, and what cjpeg makes of it at quality 75.
struct Reference {
    explicit Reference(const TempDir& folder) : bmp(folder.path() / "plain.bmp")
    {
        test::writePlainBmp24(bmp.string(), 40, 30, test::gradientRgb(40, 30));
        jpeg = test::cjpegBytes(bmp.string(), 75);
        bytes = readAll(bmp);
    }
    fs::path bmp;
    Bytes bytes;
    Bytes jpeg;
};

TEST(WindowsFiles, UnicodeNamesConvertToTheSameBytes)
{
    TempDir folder;
    const Reference reference(folder);
    const fs::path named = folder.path() / fs::path(u8"carpeta_ñ_日本");
    fs::create_directory(named);
    const fs::path source = named / fs::path(u8"fotografía_日本.bmp");
    writeAll(source, reference.bytes);

    const fs::path destination = named / fs::path(u8"fotografía_日本.jpg");
    EXPECT_EQ(convert(source, destination), "");
    EXPECT_EQ(readAll(destination), reference.jpeg);
    EXPECT_EQ(entriesOf(named), (std::vector<std::string>{utf8(source.filename()), utf8(destination.filename())}));
}

// Folders too deep for the plain API, made and removed through the long form.
class DeepFolders {
public:
    DeepFolders(const fs::path& parent, const std::vector<std::string>& names) : folders_{parent}
    {
        for (const std::string& name : names) {
            folders_.push_back(folders_.back() / name);
            ::CreateDirectoryW(longForm(folders_.back()).c_str(), nullptr);
        }
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;
    ~DeepFolders()
    {
        for (const std::string& name : entriesOf(deepest()))
            ::DeleteFileW(longForm(deepest() / name).c_str());
        for (auto folder = folders_.rbegin(); folder + 1 != folders_.rend(); ++folder)
            ::RemoveDirectoryW(longForm(*folder).c_str());
    }

    [[nodiscard]] const fs::path& deepest() const { return folders_.back(); }

private:
    std::vector<fs::path> folders_;
};

TEST(WindowsFiles, PathsLongerThan260CharactersConvertAndReplace)
{
    TempDir folder;
    const Reference reference(folder);
    const DeepFolders deep(folder.path(), {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')});
    const fs::path source = deep.deepest() / "casa.bmp";
    const fs::path destination = deep.deepest() / "casa.jpg";
    ASSERT_GT(destination.native().size(), std::size_t{MAX_PATH});
    writeAll(source, reference.bytes);

    EXPECT_EQ(convert(source, destination), "");  // a new file
    EXPECT_EQ(readAll(destination), reference.jpeg);
    writeAll(destination, test::earlierContent);
    EXPECT_EQ(convert(source, destination), "");  // an earlier file replaced
    EXPECT_EQ(readAll(destination), reference.jpeg);
    EXPECT_EQ(entriesOf(deep.deepest()), (std::vector<std::string>{"casa.bmp", "casa.jpg"}));
}

// -d's route: a destination below an opened folder, by a relative path longer than the plain API takes.
TEST(WindowsFiles, LongPathsBelowAnOpenedFolderAreMadeAndWritten)
{
    TempDir folder;
    const DeepFolders deep(folder.path(), {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')});
    const std::string below = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c') + "/" +
                              std::string(40, 'd') + "/casa.jpg";
    const FileLocation destination(openFolderOfLocations(utf8(folder.path())), below, below, false);
    ASSERT_TRUE(destination.folder);

    EXPECT_EQ(makeFoldersFor(destination), 0);
    replaceFileContents(destination, test::earlierContent);
    EXPECT_EQ(readAll(deep.deepest() / std::string(40, 'd') / "casa.jpg"), test::earlierContent);
    ::DeleteFileW(longForm(deep.deepest() / std::string(40, 'd') / "casa.jpg").c_str());
    ::RemoveDirectoryW(longForm(deep.deepest() / std::string(40, 'd')).c_str());
}

// A replaced destination keeps its attributes (hidden, archive). (Its creation time and access rights
// are ReplaceFileW's on Windows: Wine keeps neither on a Linux file system.)
TEST(WindowsFiles, ReplacedDestinationKeepsItsAttributes)
{
    TempDir folder;
    const Reference reference(folder);
    const fs::path destination = folder.path() / "casa.jpg";
    writeAll(destination, test::earlierContent);
    ASSERT_TRUE(::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_HIDDEN));

    EXPECT_EQ(convert(reference.bmp, destination), "");
    EXPECT_EQ(readAll(destination), reference.jpeg);
    EXPECT_NE(::GetFileAttributesW(destination.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Another program with the destination open, sharing it for reading and writing or not at all but in
// neither case for deleting (as most programs open files): Windows will not replace it. The failure
// says so, and the file keeps its bytes; no temporary file is left.
TEST(WindowsFiles, DestinationOpenInAnotherProgramIsACreateErrorAndKeepsItsBytes)
{
    for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(sharing);
        TempDir folder;
        const Reference reference(folder);
        const fs::path destination = folder.path() / "casa.jpg";
        writeAll(destination, test::earlierContent);
        const auto before = entriesOf(folder.path());
        const HANDLE held = ::CreateFileW(destination.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        EXPECT_EQ(convert(reference.bmp, destination),
                  "Cannot create file " + utf8(destination) + " (the file is open in another program)");
        ::CloseHandle(held);
        EXPECT_EQ(readAll(destination), test::earlierContent);
        EXPECT_EQ(entriesOf(folder.path()), before);
    }
}

bool isReparsePoint(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Makes the empty folder `link` a junction to `target` (a mount point reparse point), as mklink /J does.
bool makeJunction(const fs::path& link, const fs::path& target)
{
    const std::wstring substitute = L"\\??\\" + target.wstring();
    const auto substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER's mount point form: tag, length, reserved, then four offsets and lengths and
    // the substitute name and an empty print name, each with its null.
    std::vector<std::uint8_t> data(16 + substituteBytes + 4, 0);
    const WORD dataLength = static_cast<WORD>(data.size() - 8);
    const WORD fields[] = {0, substituteBytes, static_cast<WORD>(substituteBytes + 2), 0};
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data.data(), &tag, 4);
    std::memcpy(data.data() + 4, &dataLength, 2);
    std::memcpy(data.data() + 8, fields, sizeof fields);
    std::memcpy(data.data() + 16, substitute.data(), substituteBytes);
    const HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool made = folder != INVALID_HANDLE_VALUE &&
                      ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                        nullptr, 0, &returned, nullptr);
    ::CloseHandle(folder);
    return made;
}

// A folder link: a symbolic link to a folder where the system makes one, else a junction. False with
// the reason when neither can be made here (Wine 8 makes neither: its CreateSymbolicLinkW makes
// nothing, and it does not support FSCTL_SET_REPARSE_POINT).
bool linkFolder(const fs::path& link, const fs::path& target, std::string& whyNot)
{
    ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (isReparsePoint(link))
        return true;
    fs::create_directory(link);
    const bool junction = makeJunction(link, target);
    const DWORD error = ::GetLastError();
    if (junction && isReparsePoint(link))
        return true;
    fs::remove(link);
    whyNot = "this system makes neither a symbolic link to a folder nor a junction (FSCTL_SET_REPARSE_POINT: error " +
             std::to_string(error) + ")";
    return false;
}

// The walk, and -d's folders, meet a link to a folder outside the tree: the walk does not enter it, a
// file reached through it is refused, and no folder is made through it.
TEST(WindowsFiles, WalkFollowsNoFolderLinkOutOfItsTree)
{
    TempDir folder;
    const fs::path tree = folder.path() / "tree";
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(tree / "inner");
    fs::create_directories(outside);
    writeAll(tree / "inner" / "casa.bmp", test::earlierContent);
    writeAll(outside / "secreto.bmp", test::earlierContent);
    std::string whyNot;
    if (!linkFolder(tree / "fuera", outside, whyNot))
        GTEST_SKIP() << "skipped: " << whyNot;

    const WalkedFolder walked = filesBelow(utf8(tree), [](std::string_view) { return true; });
    ASSERT_TRUE(walked.folder);
    std::vector<std::string> found;
    for (const FoundFile& file : walked.files)
        found.push_back(file.below);
    EXPECT_EQ(found, std::vector<std::string>{"inner/casa.bmp"});

    const FileLocation through(walked.folder, "fuera/secreto.bmp", "fuera/secreto.bmp", true);
    EXPECT_FALSE(openLocationToLook(through).valid());
    EXPECT_EQ(makeFoldersFor(FileLocation(walked.folder, "fuera/nueva/casa.jpg", "x", false)), ELOOP);
    EXPECT_FALSE(fs::exists(outside / "nueva"));
    EXPECT_EQ(makeFoldersFor(FileLocation(walked.folder, "nueva/2019/casa.jpg", "x", false)), 0);
    EXPECT_TRUE(fs::is_directory(tree / "nueva" / "2019"));
}

}  // namespace
}  // namespace quorvanel
