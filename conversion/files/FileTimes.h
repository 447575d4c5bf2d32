// Modification times of files, to the nanosecond where the file system keeps them: read to tell
// whether a destination is up to date with its source, and given to a new file to keep its source's.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace quorvanel {

// The modification time of the regular file at `path`, symbolic links followed; nothing when there is
// no regular file there (missing, a folder, a device, a dangling link).
[[nodiscard]] std::optional<timespec> modificationTimeOf(std::string_view path);

// Whether `time` is the same as `other` or later.
[[nodiscard]] bool notEarlier(const timespec& time, const timespec& other);

}  // namespace quorvanel
