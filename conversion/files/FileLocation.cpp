#include "conversion/files/FileLocation.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "conversion/files/LinkTarget.h"

namespace quorvanel {
namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// One call where the kernel has openat2 and the path fits in one; otherwise -1 with errno set to say why
// (ENOSYS, ENAMETOOLONG) or to the real failure (ELOOP, EXDEV for a link, ENOENT).
int openBeneathAtOnce(int folder, const std::string& below)
{
#ifdef SYS_openat2
    open_how how{};
    how.flags = folderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, folder, below.c_str(), &how, sizeof how));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// A folder at a time: O_NOFOLLOW | O_DIRECTORY refuses a link, and ".." never comes from a walk.
FileDescriptor openBeneathStepByStep(int folder, std::string_view below)
{
    FileDescriptor current(::openat(folder, ".", folderFlags));
    while (current.valid() && !below.empty()) {
        const auto slash = below.find('/');
        const std::string name(below.substr(0, slash));
        below = slash == std::string_view::npos ? std::string_view() : below.substr(slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            errno = EXDEV;
            return FileDescriptor();
        }
        current = FileDescriptor(::openat(current.get(), name.c_str(), folderFlags | O_NOFOLLOW));
    }
    return current;
}

}  // namespace

FileDescriptor openFolderBeneath(int folder, std::string_view below)
{
    const std::string path = below.empty() ? std::string(".") : std::string(below);
    FileDescriptor opened(openBeneathAtOnce(folder, path));
    if (opened.valid() || (errno != ENOSYS && errno != ENAMETOOLONG && errno != EAGAIN))
        return opened;
    return openBeneathStepByStep(folder, below);
}

FileDescriptor openContainingFolder(const FileLocation& location)
{
    const std::string folderPath = folderOf(location.path);
    if (!location.folder)
        return FileDescriptor(::open(folderPath.c_str(), folderFlags));
    return openFolderBeneath(location.folder->get(), location.path.find('/') == std::string::npos ? "" : folderPath);
}

FileDescriptor openLocation(const FileLocation& location, int flags)
{
    if (!location.folder)
        return FileDescriptor(::open(location.path.c_str(), flags | O_CLOEXEC));
    const FileDescriptor folder = openContainingFolder(location);
    if (!folder.valid())
        return FileDescriptor();
    return FileDescriptor(::openat(folder.get(), nameOf(location.path).c_str(),
                                   flags | O_CLOEXEC | (location.lastIsLink ? 0 : O_NOFOLLOW)));
}

}  // namespace quorvanel
