// Where a file is: a path as the user gave it, or a path below a folder that a walk (or -d) opened. Every
// file operation of a conversion (open, time, size, identity, replace) takes one, so that no check and no
// write can mean different files; it is also the one place that knows how this system reaches a file.
//
// A path below an opened folder is reached beneath that folder and through no symbolic link to a folder,
// so a folder swapped for a link (to "../outside", to "/") after the walk listed it leads nowhere: the file
// cannot be opened. Only the last component may be a link, and it is followed only when the location says
// so (a source that was a link when walked; a destination, written through as the user made it), and
// only while it leads to a place beneath the folder: a link out of it (by "..", or an absolute path
// elsewhere, live or dangling) is refused, so a run as root over a user's tree reads and writes nothing
// outside it.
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
    FileLocation(std::shared_ptr<const FileDescriptor> walked, std::string below, std::string named, bool followLink)
            : folder(std::move(walked)), path(std::move(below)), shown(std::move(named)), linkFollowed(followLink)
    { }

    std::shared_ptr<const FileDescriptor> folder;  // the folder the path is below; none: as the system finds it
    std::string path;                              // below `folder` when there is one
    std::string shown;                             // the path as messages name it
    bool linkFollowed = false;                     // below a folder: a link as the last component is followed
};

// The folder that holds the file a location leads to (O_PATH), and the file's name in it: with a link as
// the last component followed as the location says (beneath its folder; as the system does for a plain
// path). The folder is not valid, with errno set, when it cannot be reached; EXDEV when a link leads out
// of the location's folder.
struct FilePlace {
    FileDescriptor folder;
    std::string name;
};
[[nodiscard]] FilePlace placeOf(const FileLocation& location);

// Opens the file at `location` with `flags` (O_CREAT aside), as placeOf finds it; a link found there
// after all is not followed. As a plain path, links are followed as the system does. -1 with errno set on
// failure.
[[nodiscard]] FileDescriptor openLocation(const FileLocation& location, int flags);

// Opens the file at `location`, as openLocation does, only to look at what is there (its kind, size,
// times, identity): nothing is read or written through it.
[[nodiscard]] FileDescriptor openLocationToLook(const FileLocation& location);

// Why `location` could not be reached, for the system's `error` (errno) that said so.
[[nodiscard]] std::string unreachableReason(const FileLocation& location, int error);

// A folder, opened once, for locations below it (a link named as the folder is followed); none when it
// cannot be opened.
[[nodiscard]] std::shared_ptr<const FileDescriptor> openFolderOfLocations(const std::string& path);

// The folder at `below` inside the open folder `folder`, reached beneath it through no link (O_PATH).
// "" is `folder` itself. Paths longer than the system takes at once are entered a folder at a time.
[[nodiscard]] FileDescriptor openFolderBeneath(int folder, std::string_view below);

}  // namespace quorvanel
