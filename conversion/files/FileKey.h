// Tells whether two paths lead to one file, whether or not that file exists yet: by device and inode
// where it exists (so "a.bmp", "./a.bmp", links and hard links all agree), otherwise by its folder's
// device and inode and its name, and by the text itself when not even the folder exists. Symbolic
// links in the last component are followed, dangling ones too, as writing the path would.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quorvanel {

struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty when the file exists

    bool operator==(const FileKey&) const = default;
};

[[nodiscard]] FileKey fileKeyOf(std::string_view path);

}  // namespace quorvanel
