/*
 * Type and time are read through one open handle, so both belong to the same file even if the path
 * is replaced meanwhile.
 */
#include "conversion/files/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvanel {

std::optional<timespec> modificationTimeOf(const FileLocation& location)
{
    const FileDescriptor file = openLocation(location, O_PATH);
    struct stat status { };
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mtim;
}

}  // namespace quorvanel
