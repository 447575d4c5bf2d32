// Windows: the walk lists folders with FindFirstFileExW below the walked folder's final path and
// enters no reparse point that is a folder: no junction, no symbolic link to a folder, no mounted
// volume. That is the simple and sound form here: Windows has no openat to enter a folder beneath
// another through no link, so a folder is refused by what it is, and each folder entered is opened
// itself (not shared for deleting, so it cannot be swapped while it is listed) and checked to lie
// beneath the walked folder by its final path. With no folder link followed no folder can be entered
// twice, so no list of ancestors is kept. A symbolic link to a file is taken as that file when it leads
// to one beneath the walked folder (FileLocation), as on Linux.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "conversion/files/FolderTree.h"
#include "conversion/files/WindowsFiles.h"

namespace quorvanel {
namespace {

constexpr DWORD folderAccess = FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY;

bool isSeparator(char character)
{
    return character == '/' || character == '\\';
}

bool has(DWORD attributes, DWORD attribute)
{
    return (attributes & attribute) != 0;
}

struct Entry {
    std::string name;
    DWORD attributes = 0;
};

// The entries of the folder at `path`, "." and ".." left out; 0 or the errno of the failure.
int listFolder(const std::wstring& path, std::vector<Entry>& entries)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = joined(path, "*");
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastErrno();
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({utf8Of(name), found.dwFileAttributes});
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : errnoOf(error);
}

class Walk {
public:
    Walk(std::shared_ptr<const FileDescriptor> root, std::wstring rootPath,
         const std::function<bool(std::string_view)>& wanted)
            : root_(std::move(root)), rootPath_(std::move(rootPath)), wanted_(wanted)
    { }

    void run()
    {
        std::vector<std::string> pending{""};  // folders still to be listed, deepest last
        while (!pending.empty()) {
            const std::string below = std::move(pending.back());
            pending.pop_back();
            visit(below, pending);
        }
    }

    [[nodiscard]] std::vector<FoundFile> found() &&
    {
        std::ranges::sort(found_, {}, &FoundFile::below);
        return std::move(found_);
    }

private:
    // Lists the folder at `below`, held open meanwhile, after checking that it is still a folder
    // beneath the root and no link (it may have been swapped for one since it was listed).
    void visit(const std::string& below, std::vector<std::string>& pending)
    {
        const FileDescriptor folder =
            below.empty() ? FileDescriptor() : openPath(joined(rootPath_, below), folderAccess, false);
        if (!below.empty()) {
            const auto information = folder.valid() ? informationOf(handleOf(folder)) : std::nullopt;
            const auto reached = folder.valid() ? finalPathOf(handleOf(folder)) : std::nullopt;
            int error = folder.valid() ? 0 : errno;
            if (error == 0 && (!information || has(information->dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT) ||
                               !reached || !isBeneath(*reached, rootPath_)))
                error = ELOOP;
            if (error != 0) {
                found_.push_back({below, true, false, error});
                return;
            }
        }
        std::vector<Entry> entries;
        if (const int error = listFolder(joined(rootPath_, below), entries); error != 0)
            found_.push_back({below, true, false, error});
        for (const Entry& entry : entries)
            take(below, entry, pending);
    }

    void take(const std::string& folder, const Entry& entry, std::vector<std::string>& pending)
    {
        std::string below = folder;
        if (!below.empty())
            below += '/';
        below += entry.name;
        const bool link = has(entry.attributes, FILE_ATTRIBUTE_REPARSE_POINT);
        if (has(entry.attributes, FILE_ATTRIBUTE_DIRECTORY)) {
            if (!link)
                pending.push_back(std::move(below));
            return;  // a junction or a link to a folder is not followed
        }
        if (!wanted_(entry.name))
            return;
        if (link && !leadsToAFileWithin(below))
            return;
        found_.push_back({std::move(below), false, link});
    }

    // Whether the link at `below` leads to a file beneath the walked folder, followed as the
    // conversion will follow it (a dangling link, or one out of the tree, is no file).
    [[nodiscard]] bool leadsToAFileWithin(const std::string& below) const
    {
        const FileDescriptor file = openLocationToLook(FileLocation(root_, below, below, true));
        const auto information = file.valid() ? informationOf(handleOf(file)) : std::nullopt;
        return information && !has(information->dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    }

    std::shared_ptr<const FileDescriptor> root_;
    std::wstring rootPath_;
    const std::function<bool(std::string_view)>& wanted_;
    std::vector<FoundFile> found_;
};

}  // namespace

WalkedFolder filesBelow(std::string_view folder, const std::function<bool(std::string_view name)>& wanted)
{
    auto root = openFolderOfLocations(std::string(folder));
    const auto rootPath = root ? finalPathOf(handleOf(*root)) : std::nullopt;
    if (!rootPath)
        return {nullptr, {{"", true, false, errno != 0 ? errno : ENOENT}}};
    Walk walk(root, *rootPath, wanted);
    walk.run();
    return {std::move(root), std::move(walk).found()};
}

// Joined with the folder's own separator: "\" where the folder was written with it.
std::string pathBelow(std::string_view folder, std::string_view below)
{
    const char separator = folder.find('\\') != std::string_view::npos ? '\\' : '/';
    std::string path(folder);
    if (!path.empty() && !isSeparator(path.back()))
        path += separator;
    for (const char character : below)
        path += isSeparator(character) ? separator : character;
    return path;
}

int makeFoldersFor(const FileLocation& file)
{
    if (!file.folder)
        return 0;
    const auto root = finalPathOf(handleOf(*file.folder));
    if (!root)
        return lastErrno();
    std::string_view rest = file.path;
    std::string made;
    for (;;) {
        const auto separator = std::ranges::find_if(rest, isSeparator);
        if (separator == rest.end())
            return 0;
        const std::string_view name = rest.substr(0, static_cast<std::size_t>(separator - rest.begin()));
        rest.remove_prefix(name.size() + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return EXDEV;
        if (!made.empty())
            made += '/';
        made += name;
        const std::wstring path = joined(*root, made);
        if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return lastErrno();
        // What stands there now must be a folder beneath the root and no link, as on Linux.
        const FileDescriptor folder = openPath(path, folderAccess, false);
        if (!folder.valid())
            return errno;
        const auto information = informationOf(handleOf(folder));
        const auto reached = finalPathOf(handleOf(folder));
        if (!information || !has(information->dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY))
            return ENOTDIR;
        if (has(information->dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT) || !reached || !isBeneath(*reached, *root))
            return ELOOP;
    }
}

}  // namespace quorvanel
