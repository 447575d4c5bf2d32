#include "conversion/files/FileTimes.h"

#include <sys/stat.h>

#include <string>
#include <tuple>

namespace quorvanel {

std::optional<timespec> modificationTimeOf(std::string_view path)
{
    struct stat status { };
    if (::stat(std::string(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status.st_mtim;
}

bool notEarlier(const timespec& time, const timespec& other)
{
    return std::tie(time.tv_sec, time.tv_nsec) >= std::tie(other.tv_sec, other.tv_nsec);
}

}  // namespace quorvanel
