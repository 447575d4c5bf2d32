/*
 * Takes a file's identity from a single stat(), which follows symbolic links, so a link is
 * identified by its target.
 */
#include <sys/stat.h>

#include "ui/preview/PreviewSourceCache.h"
#include "ui/shared/SystemText.h"

namespace quorvanel {

std::optional<SourceIdentity> sourceIdentity(const QString& path)
{
    struct stat status { };
    if (::stat(pathBytes(path).c_str(), &status) != 0)
        return std::nullopt;
    // The values must follow the order in which the struct declares its fields.
    return SourceIdentity{status.st_dev,         status.st_ino,          std::int64_t(status.st_size),
                          status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
                          status.st_ctim.tv_nsec};
}

}  // namespace quorvanel
