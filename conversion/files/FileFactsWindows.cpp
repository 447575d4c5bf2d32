// Windows: a file's kind, size, modification time and identity from GetFileInformationByHandle on a
// handle opened only to look (FileLocation). A file's identity is its volume's serial number and its
// file index, as a device and inode are on Linux.
#include <windows.h>

#include <optional>

#include "conversion/files/FileIdentity.h"
#include "conversion/files/FileKey.h"
#include "conversion/files/FileStatus.h"
#include "conversion/files/FileTimes.h"
#include "conversion/files/WindowsFiles.h"

namespace quorvanel {
namespace {

// The facts are copied out before `file` closes its handle on return, so callers hold a snapshot,
// not an open file.
std::optional<BY_HANDLE_FILE_INFORMATION> informationAt(const FileLocation& location)
{
    const FileDescriptor file = openLocationToLook(location);
    return file.valid() ? informationOf(handleOf(file)) : std::nullopt;
}

bool isFolder(const BY_HANDLE_FILE_INFORMATION& information)
{
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t fileIndex(const BY_HANDLE_FILE_INFORMATION& information)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

}  // namespace

bool sameExistingFile(const FileLocation& first, const FileLocation& second)
{
    const auto a = informationAt(first);
    const auto b = informationAt(second);
    // A location that cannot be opened or queried matches nothing, so two missing files are not
    // the same file.
    return a && b && a->dwVolumeSerialNumber == b->dwVolumeSerialNumber && fileIndex(*a) == fileIndex(*b);
}

FileKey fileKeyOf(const FileLocation& location)
{
    const FilePlace place = placeOf(location);
    // Without a folder only the text is left to compare; the zeros stand in for an identity.
    if (!place.folder.valid())
        return {0, 0, location.shown};
    if (const auto file = informationAt(location))
        return {file->dwVolumeSerialNumber, fileIndex(*file), ""};
    // For a file not made yet, its folder's identity and its name form the key, so two spellings
    // of one folder still agree.
    if (const auto folder = informationOf(handleOf(place.folder)))
        return {folder->dwVolumeSerialNumber, fileIndex(*folder), place.name};
    return {0, 0, location.shown};
}

FileKind fileKindOf(const FileLocation& location)
{
    const auto information = informationAt(location);
    // Missing also covers a file that is there but could not be opened or queried.
    if (!information)
        return FileKind::Missing;
    return isFolder(*information) ? FileKind::Folder : FileKind::Regular;
}

std::uint64_t fileSizeOf(const FileLocation& location)
{
    const auto information = informationAt(location);
    // 0 can mean an empty file, a folder or an unreachable one; fileKindOf tells them apart.
    if (!information || isFolder(*information))
        return 0;
    return (std::uint64_t{information->nFileSizeHigh} << 32) | information->nFileSizeLow;
}

std::optional<timespec> modificationTimeOf(const FileLocation& location)
{
    const auto information = informationAt(location);
    if (!information || isFolder(*information))
        return std::nullopt;
    return timespecOf(information->ftLastWriteTime);
}

}  // namespace quorvanel
