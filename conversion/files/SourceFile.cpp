/*
 * Opens a location, refuses what is not a regular file by looking at the open descriptor rather
 * than the path, and supplies the pread step that the shared source loops over.
 */
#include "conversion/files/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "conversion/files/OpenedSourceFile.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

std::int64_t readSomeAt(const FileDescriptor& file, std::uint64_t offset, std::span<std::uint8_t> into) noexcept
{
    for (;;) {
        const ssize_t got = ::pread(file.get(), into.data(), into.size(), static_cast<off_t>(offset));
        // Only an interrupted call is repeated; a short count goes back as it is, since readAt
        // asks again for the rest.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::shared_ptr<const ByteSource> openSourceFile(const FileLocation& location)
{
    // O_NONBLOCK: a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor file = openLocation(location, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat status { };
    // When the open failed fstat is skipped, so it cannot overwrite errno before the reason is
    // made from it.
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        throw withCause(EFOpenError(location.shown), unreachableReason(location, errno));
    if (S_ISDIR(status.st_mode))
        throw withCause(EFOpenError(location.shown), systemReason(EISDIR));
    if (!S_ISREG(status.st_mode))
        throw withCause(EFOpenError(location.shown), "not a regular file");
    return sourceOverFile(std::move(file), static_cast<std::uint64_t>(status.st_size));
}

}  // namespace quorvanel
