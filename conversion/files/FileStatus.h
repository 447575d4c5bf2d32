// What is at a location, reached as FileLocation says: a regular file and its size, a folder, something
// else (a device, a FIFO), or nothing.
#pragma once

#include <cstdint>

#include "conversion/files/FileLocation.h"

namespace quorvanel {

enum class FileKind : std::uint8_t { Missing, Regular, Folder, Other };

[[nodiscard]] FileKind fileKindOf(const FileLocation& location);

// The size of the regular file at `location`; 0 when there is none.
[[nodiscard]] std::uint64_t fileSizeOf(const FileLocation& location);

}  // namespace quorvanel
