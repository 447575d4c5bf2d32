#include "conversion/files/FileLocation.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "conversion/files/LinkTarget.h"
#include "conversion/files/PathSteps.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int linksFollowedAtMost = 40;  // as the system itself does
constexpr std::string_view outOfTheTree = "a symbolic link leading out of the tree";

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

// An absolute link's target as a path below `folder`: where the system's own name for the folder (from
// /proc) is a start of the target's. Nothing otherwise, or where the system cannot say.
std::optional<std::string> absoluteBelow(int folder, std::string_view target)
{
    char named[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), named, sizeof named);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof named || named[0] != '/')
        return std::nullopt;
    const auto folderPath = normalisedPath(std::string_view(named, static_cast<std::size_t>(length)), "/");
    const auto targetPath = normalisedPath(target, "/");
    if (!folderPath || !targetPath)
        return std::nullopt;
    if (folderPath->empty() || *targetPath == *folderPath)
        return targetPath->substr(folderPath->size());
    if (targetPath->starts_with(*folderPath + "/"))
        return targetPath->substr(folderPath->size() + 1);
    return std::nullopt;
}

FilePlace failedPlace(int error)
{
    errno = error;
    return {};
}

// Below a folder: each link of the last component is read and its target taken as a path below the
// folder again, until one is no link; the place found is reached beneath the folder like any other.
FilePlace placeBeneath(const FileLocation& location)
{
    const int root = location.folder->get();
    std::optional<std::string> current = normalisedPath(location.path, "/");
    for (int followed = 0;; ++followed) {
        if (!current)
            return failedPlace(EXDEV);
        if (current->empty())
            return failedPlace(EISDIR);  // the folder itself
        FilePlace place{openFolderBeneath(root, folderPart(*current)), nameOf(*current)};
        if (!place.folder.valid() || !location.linkFollowed)
            return place;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(place.folder.get(), place.name.c_str(), target, sizeof target);
        if (length < 0)
            return place;  // no link there (or nothing at all): this is the place
        if (followed == linksFollowedAtMost)
            return failedPlace(ELOOP);
        if (length == 0 || static_cast<std::size_t>(length) == sizeof target)
            return failedPlace(ENAMETOOLONG);
        const std::string_view text(target, static_cast<std::size_t>(length));
        current = text.front() == '/' ? absoluteBelow(root, text)
                                      : normalisedPath(folderPart(*current).append("/").append(text), "/");
    }
}

// A plain path: its folder as the system finds it, and a link as its last component followed, live or
// dangling, as writing the path would.
FilePlace placeAsGiven(const FileLocation& location)
{
    FileDescriptor folder(::open(folderOf(location.path).c_str(), folderFlags));
    if (!folder.valid())
        return {};
    std::string target = followedLinksAt(folder.get(), nameOf(location.path));
    if (target.find('/') == std::string::npos)
        return {std::move(folder), std::move(target)};
    FileDescriptor targetFolder(::openat(folder.get(), folderOf(target).c_str(), folderFlags));
    return {std::move(targetFolder), nameOf(target)};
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

FilePlace placeOf(const FileLocation& location)
{
    return location.folder ? placeBeneath(location) : placeAsGiven(location);
}

FileDescriptor openLocation(const FileLocation& location, int flags)
{
    if (!location.folder)
        return FileDescriptor(::open(location.path.c_str(), flags | O_CLOEXEC));
    const FilePlace place = placeBeneath(location);
    if (!place.folder.valid())
        return FileDescriptor();
    // O_NOFOLLOW: a link put there since it was looked at is not followed.
    return FileDescriptor(::openat(place.folder.get(), place.name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW));
}

FileDescriptor openLocationToLook(const FileLocation& location)
{
    return openLocation(location, O_PATH);
}

std::shared_ptr<const FileDescriptor> openFolderOfLocations(const std::string& path)
{
    FileDescriptor folder(::open(path.c_str(), folderFlags));
    return folder.valid() ? std::make_shared<const FileDescriptor>(std::move(folder)) : nullptr;
}

std::string unreachableReason(const FileLocation& location, int error)
{
    return location.folder && error == EXDEV ? std::string(outOfTheTree) : systemReason(error);
}

}  // namespace quorvanel
