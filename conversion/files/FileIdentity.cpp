#include "conversion/files/FileIdentity.h"

#include <sys/stat.h>

#include <string>

namespace quorvanel {

bool sameExistingFile(std::string_view first, std::string_view second)
{
    struct stat a { };
    struct stat b { };
    return ::stat(std::string(first).c_str(), &a) == 0 && ::stat(std::string(second).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace quorvanel
