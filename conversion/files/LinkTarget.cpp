/*
 * Splits paths as text at the last separator and, outside Windows, follows a path's final symbolic
 * link step by step to the name it ends at, which need not exist. Each step takes a relative
 * target from the folder part of the link's own path.
 */
#include "conversion/files/LinkTarget.h"

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvanel {
namespace {

#ifdef _WIN32
constexpr const char* separators = "/\\";
#else
constexpr const char* separators = "/";
#endif

// Whether the folder part ending before `slash` is the root of its path: "/", or on Windows "C:\".
bool folderIsRoot([[maybe_unused]] const std::string& path, std::size_t slash)
{
#ifdef _WIN32
    if (slash == 2 && path[1] == ':')
        return true;
#endif
    return slash == 0;
}

}  // namespace

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of(separators);
    if (slash == std::string::npos)
        return ".";
    // The root keeps its separator: "/a" gives "/", while "x/a" gives "x".
    return folderIsRoot(path, slash) ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of(separators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

#ifndef _WIN32

std::string followedLinksAt(int folder, std::string_view path)
{
    std::string current(path);
    constexpr int linksFollowedAtMost = 40;  // as the system itself does
    for (int followed = 0; followed < linksFollowedAtMost; ++followed) {
        struct stat status { };
        if (::fstatat(folder, current.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(folder, current.c_str(), target, sizeof target);
        // readlinkat cuts a long target without an error, so a full buffer may hold only part of
        // it.
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target)
            return current;
        const std::string_view text(target, static_cast<std::size_t>(length));
        // A link "a/b" to "../c" becomes "a/../c"; the ".." stays for the system to resolve, since
        // "a" may itself be a link.
        current = text.front() == '/' ? std::string(text) : folderOf(current) + "/" + std::string(text);
    }
    return current;
}
#endif

}  // namespace quorvanel
