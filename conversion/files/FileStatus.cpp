/*
 * Opens the location, asks fstat about that one handle and turns the mode into a kind or a size; a
 * failure of either step counts as nothing there.
 */
#include "conversion/files/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

namespace quorvanel {
namespace {

std::optional<struct stat> statusOf(const FileLocation& location)
{
    // O_PATH needs no read permission on the file and does not block on a FIFO.
    const FileDescriptor file = openLocation(location, O_PATH);
    struct stat status { };
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        return std::nullopt;
    return status;
}

}  // namespace

FileKind fileKindOf(const FileLocation& location)
{
    const auto status = statusOf(location);
    if (!status)
        return FileKind::Missing;
    if (S_ISREG(status->st_mode))
        return FileKind::Regular;
    return S_ISDIR(status->st_mode) ? FileKind::Folder : FileKind::Other;
}

std::uint64_t fileSizeOf(const FileLocation& location)
{
    const auto status = statusOf(location);
    // A folder has an st_size too, so the mode decides first.
    return status && S_ISREG(status->st_mode) ? static_cast<std::uint64_t>(status->st_size) : 0;
}

}  // namespace quorvanel
