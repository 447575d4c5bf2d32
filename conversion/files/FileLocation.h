// Where a file is: a path as the user gave it, or a path below a folder that a walk opened. A path below
// an opened folder is reached beneath that folder and through no symbolic link to a folder, so a folder
// swapped for a link (to "../outside", to "/") after the walk listed it leads nowhere: the file cannot
// be opened. Only the last component may be a link, and only when it was one when walked (a link to a
// bitmap file is read; a regular file swapped for a link is not).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "conversion/files/FileDescriptor.h"

namespace quorvanel {

struct FileLocation {
    // Any path is a location, found as the system finds it.
    FileLocation(std::string_view given) : path(given), shown(given) { }
    FileLocation(const std::string& given) : path(given), shown(given) { }
    FileLocation(const char* given) : path(given), shown(given) { }
    FileLocation(std::shared_ptr<const FileDescriptor> walked, std::string below, std::string named, bool link = false)
            : folder(std::move(walked)), path(std::move(below)), shown(std::move(named)), lastIsLink(link)
    { }

    std::shared_ptr<const FileDescriptor> folder;  // the folder the path is below; none: as the system finds it
    std::string path;                              // below `folder` when there is one
    std::string shown;                             // the path as messages name it
    bool lastIsLink = false;                       // below a folder: the last component may be followed
};

// Opens the file at `location` with `flags` (O_CREAT aside). Below a folder, each folder of the path is
// entered beneath it without following a link, and the last component is not followed unless it was a
// link; as a plain path, links are followed as the system does. -1 with errno set on failure.
[[nodiscard]] FileDescriptor openLocation(const FileLocation& location, int flags);

// The folder that holds the last component of `location` (O_PATH), under the same rules; -1 when it
// cannot be reached.
[[nodiscard]] FileDescriptor openContainingFolder(const FileLocation& location);

// The folder at `below` inside the open folder `folder`, reached beneath it through no link (O_PATH).
// "" is `folder` itself. Paths longer than the system takes at once are entered a folder at a time.
[[nodiscard]] FileDescriptor openFolderBeneath(int folder, std::string_view below);

}  // namespace quorvanel
