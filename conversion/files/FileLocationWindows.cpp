// Windows: a folder of locations is a handle on the folder, and a path below it is reached as the
// folder's final path (GetFinalPathNameByHandleW) joined with the path. Windows has no openat, so the
// check that nothing outside the folder is reached is made on what was opened: its own final path, with
// every junction and symbolic link on the way resolved, must lie beneath the folder's. A link out of the
// tree, in any component, is thereby refused (EXDEV) after it is opened and before a byte is read or
// written through it; the folders held open are not shared for deleting, so none can be swapped for a
// link meanwhile. A link as the last component of a destination is not written through: Windows
// replaces the link itself (ReplaceFileW, MoveFileExW), as its own programs do.
#include <fcntl.h>

#include <cerrno>
#include <optional>

#include "conversion/files/FileLocation.h"
#include "conversion/files/LinkTarget.h"
#include "conversion/files/PathSteps.h"
#include "conversion/files/WindowsFiles.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

constexpr std::string_view outOfTheTree = "a symbolic link leading out of the tree";
constexpr DWORD lookOnly = FILE_READ_ATTRIBUTES;

// Opens `below` (normalised) beneath the open `folder`, refusing whatever turns out to lie outside it.
FileDescriptor openBeneath(int folder, const std::string& below, DWORD access, bool followLink)
{
    const auto root = finalPathOf(handleOf(folder));
    if (!root) {
        lastErrno();
        return FileDescriptor();
    }
    FileDescriptor opened = openPath(joined(*root, below), access, followLink);
    if (!opened.valid())
        return opened;
    const auto reached = finalPathOf(handleOf(opened));
    if (!reached || !isBeneath(*reached, *root)) {
        errno = EXDEV;
        return FileDescriptor();
    }
    if (!followLink) {
        // As O_NOFOLLOW: a link as the last component, not to be followed, is not opened either.
        const auto information = informationOf(handleOf(opened));
        if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            errno = ELOOP;
            return FileDescriptor();
        }
    }
    return opened;
}

FileDescriptor openAt(const FileLocation& location, DWORD access)
{
    if (!location.folder)
        return openPath(systemPath(location.path), access, true);
    const auto below = normalisedPath(location.path, "/\\");
    if (!below) {
        errno = EXDEV;
        return FileDescriptor();
    }
    return openBeneath(location.folder->get(), *below, access, location.linkFollowed);
}

}  // namespace

FileDescriptor openFolderBeneath(int folder, std::string_view below)
{
    const auto path = normalisedPath(below, "/\\");
    if (!path) {
        errno = EXDEV;
        return FileDescriptor();
    }
    return openBeneath(folder, *path, lookOnly, true);
}

FilePlace placeOf(const FileLocation& location)
{
    if (!location.folder) {
        FileDescriptor folder = openPath(systemPath(folderOf(location.path)), lookOnly, true);
        return {std::move(folder), nameOf(location.path)};
    }
    const auto below = normalisedPath(location.path, "/\\");
    if (!below) {
        errno = EXDEV;
        return {};
    }
    if (below->empty()) {
        errno = EISDIR;  // the folder itself
        return {};
    }
    return {openBeneath(location.folder->get(), folderPart(*below), lookOnly, true), nameOf(*below)};
}

FileDescriptor openLocation(const FileLocation& location, int flags)
{
    const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
    return openAt(location, writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ);
}

FileDescriptor openLocationToLook(const FileLocation& location)
{
    return openAt(location, lookOnly);
}

std::shared_ptr<const FileDescriptor> openFolderOfLocations(const std::string& path)
{
    FileDescriptor folder = openPath(systemPath(path), lookOnly | FILE_LIST_DIRECTORY, true);
    if (!folder.valid())
        return nullptr;
    const auto information = informationOf(handleOf(folder));
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return nullptr;
    }
    return std::make_shared<const FileDescriptor>(std::move(folder));
}

std::string unreachableReason(const FileLocation& location, int error)
{
    return location.folder && error == EXDEV ? std::string(outOfTheTree) : systemReason(error);
}

}  // namespace quorvanel
