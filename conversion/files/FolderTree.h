// Trees of folders: the files found below a folder, and the folders that a path below an existing
// folder needs made.
//
// The walk follows no symbolic link to a folder, so no loop of links can trap it, and enters no folder
// that is already one of the folders it is in (a bind mount of an ancestor). A symbolic link to a
// regular file is taken as that file. What it finds comes back in byte order of the paths, so that a
// tree gives the same list however its folders were written to the disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvanel {

struct FoundFile {
    std::string below;              // the path below the walked folder; empty for the folder itself
    bool unreadableFolder = false;  // a folder that could not be read, rather than a file
};

// The regular files below `folder` whose names `wanted` accepts, and the folders below it that could
// not be opened or read. `folder` itself may be a symbolic link to a folder; when it cannot be read,
// the one entry is that folder.
[[nodiscard]] std::vector<FoundFile> filesBelow(std::string_view folder,
                                                const std::function<bool(std::string_view name)>& wanted);

// `below` inside `folder`, with one "/" between them.
[[nodiscard]] std::string pathBelow(std::string_view folder, std::string_view below);

// Makes the missing folders between `root`, which must exist, and the file at `path` below it:
// "out/2019/03/casa.jpg" below "out" makes "out/2019" and "out/2019/03". Folders that exist are
// fine (another worker may have made them); it stops at the first that cannot be made and returns the
// system's reason (errno), for the file's writing to report; 0 when all are there.
int makeFoldersBelow(std::string_view root, std::string_view path);

}  // namespace quorvanel
