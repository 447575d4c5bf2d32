#include "conversion/files/FileKey.h"

#include <sys/stat.h>

#include "conversion/files/LinkTarget.h"

namespace quorvanel {

FileKey fileKeyOf(std::string_view path)
{
    const std::string target = followedLinks(path);
    struct stat status { };
    if (::stat(target.c_str(), &status) == 0)
        return {status.st_dev, status.st_ino, ""};
    if (::stat(folderOf(target).c_str(), &status) == 0)
        return {status.st_dev, status.st_ino, nameOf(target)};
    return {0, 0, std::string(path)};
}

}  // namespace quorvanel
