/*
 * Keys a location by the file's device and inode, else its folder's with the name, else its text.
 */
#include "conversion/files/FileKey.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvanel {

FileKey fileKeyOf(const FileLocation& location)
{
    const FilePlace place = placeOf(location);
    struct stat status { };
    if (!place.folder.valid())
        return {0, 0, location.shown};
    // placeOf has already followed links as the location asks.
    if (::fstatat(place.folder.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return {status.st_dev, status.st_ino, ""};
    if (::fstat(place.folder.get(), &status) == 0)
        return {status.st_dev, status.st_ino, place.name};
    return {0, 0, location.shown};
}

}  // namespace quorvanel
