// Modification times of files, to the nanosecond where the file system keeps them: read to tell
// whether a destination is up to date with its source, and given to a new file to keep its source's.
#pragma once

#include <ctime>
#include <optional>
#include <tuple>

#include "conversion/files/FileLocation.h"

namespace quorvanel {

// The modification time of the regular file at `location`, reached as FileLocation says; nothing when
// there is no regular file there (missing, a folder, a device, a dangling link, a link not followed).
[[nodiscard]] std::optional<timespec> modificationTimeOf(const FileLocation& location);

// Whether `time` is the same as `other` or later.
[[nodiscard]] inline bool notEarlier(const timespec& time, const timespec& other)
{
    return std::tie(time.tv_sec, time.tv_nsec) >= std::tie(other.tv_sec, other.tv_nsec);
}

}  // namespace quorvanel
