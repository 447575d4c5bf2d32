/*
 * Compares device and inode of two files opened with O_PATH, which needs no read permission on
 * them; if either cannot be opened, the answer is false.
 */
#include "conversion/files/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvanel {

bool sameExistingFile(const FileLocation& first, const FileLocation& second)
{
    const FileDescriptor a = openLocation(first, O_PATH);
    const FileDescriptor b = openLocation(second, O_PATH);
    struct stat statusA { };
    struct stat statusB { };
    return a.valid() && b.valid() && ::fstat(a.get(), &statusA) == 0 && ::fstat(b.get(), &statusB) == 0 &&
           statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
}

}  // namespace quorvanel
