// Tells whether two locations lead to one file, whether or not that file exists yet: by device and inode
// where it exists (so "a.bmp", "./a.bmp", links and hard links all agree), otherwise by its folder's
// device and inode and its name, and by the text itself when not even the folder can be reached. A
// symbolic link as the last component is followed as FileLocation says, dangling too, as writing the
// location would.
#pragma once

#include <cstdint>

#include <string>

#include "conversion/files/FileLocation.h"

namespace quorvanel {

struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;  // empty when the file exists

    bool operator==(const FileKey&) const = default;
};

[[nodiscard]] FileKey fileKeyOf(const FileLocation& location);

}  // namespace quorvanel
