// Trees of folders: the files found below a folder, and the folders that a path below an open folder
// needs made.
//
// The walk follows no symbolic link to a folder, so no loop of links can trap it, and enters no folder
// that is already one of the folders it is in (a bind mount of an ancestor). A symbolic link to a
// regular file is taken as that file when it leads to it beneath the walked folder (FileLocation); one
// that leads out of it is not looked through, and is no file. It keeps no stack of calls and no path
// per level: what it holds grows with the depth of the tree and the folders still to be entered, so a
// tree of any depth is walked. What it finds comes back in byte order of the paths, so that a tree
// gives the same list however its folders were written to the disk, with the folder it opened,
// beneath which the files are to be opened again (FileLocation).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/files/FileDescriptor.h"
#include "conversion/files/FileLocation.h"

namespace quorvanel {

struct FoundFile {
    std::string below;              // the path below the walked folder; empty for the folder itself
    bool unreadableFolder = false;  // a folder that could not be opened or read, rather than a file
    bool link = false;              // a symbolic link to a regular file
    int error = 0;                  // for an unreadable folder, the system's reason (errno) when it failed
};

struct WalkedFolder {
    std::shared_ptr<const FileDescriptor> folder;  // the folder as the walk opened it; none when it could not
    std::vector<FoundFile> files;
};

// The regular files below `folder` whose names `wanted` accepts, and the folders below it that could
// not be opened or read. `folder` itself may be a symbolic link to a folder; when it cannot be read,
// the one entry is that folder.
[[nodiscard]] WalkedFolder filesBelow(std::string_view folder,
                                      const std::function<bool(std::string_view name)>& wanted);

// `below` inside `folder`, with one "/" between them.
[[nodiscard]] std::string pathBelow(std::string_view folder, std::string_view below);

// Makes the missing folders between a location's folder and its file: "2019/03/casa.jpg" below -d's
// folder makes "2019" and "2019/03", each beneath the one before and through no link. Folders that
// exist are fine (another worker may have made them); it stops at the first that cannot be made or
// entered and returns the system's reason (errno), for the file's writing to report; 0 when all are
// there, and for a plain path (nothing is made there).
int makeFoldersFor(const FileLocation& file);

}  // namespace quorvanel
