/*
 * Answers two questions about a destination path, starting from what stat says of it; no file is
 * created and no descriptor stays open.
 */
#include "cli/DestinationChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "conversion/model/Exceptions.h"

namespace quorvanel {

bool namesATerminal(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    // O_NOCTTY keeps the terminal from becoming this process's controlling one, and O_NONBLOCK
    // keeps the open from waiting on a device.
    const int opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool terminal = opened >= 0 && ::isatty(opened) == 1;
    if (opened >= 0)
        ::close(opened);
    return terminal;
}

std::optional<std::string> unusableFolder(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return systemReason(errno);
    if (!S_ISDIR(status.st_mode))
        return systemReason(ENOTDIR);
    return std::nullopt;
}

}  // namespace quorvanel
