// Where the bytes written to a path really go: a symbolic link, live or dangling, is followed to its
// target, so that the target is written and the link kept, as writing through the link would.
#pragma once

#include <string>
#include <string_view>

namespace quorvanel {

#ifndef _WIN32  // links on Windows: FileLocationWindows.cpp
// `path`, relative to the open folder `folder`, with every symbolic link in its last component followed
// (a relative target is read from the link's folder, and is relative to `folder` too); `path` itself
// when it is no link or does not exist. Links in the folders above are left to the system. A loop of
// links is returned as it stands, for the caller's next step to refuse.
[[nodiscard]] std::string followedLinksAt(int folder, std::string_view path);
#endif

// The folder part of a path ("." for a bare name) and its last component; on Windows "\\" separates
// them too.
[[nodiscard]] std::string folderOf(const std::string& path);
[[nodiscard]] std::string nameOf(const std::string& path);

}  // namespace quorvanel
