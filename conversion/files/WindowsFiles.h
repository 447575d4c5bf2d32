// What the Windows versions of the file operations share: paths are UTF-8 inside the program and
// UTF-16 at the Windows API, with "/" or "\" between components; absolute paths too long for the
// plain API take the "\\?\" form. A FileDescriptor holds a C runtime descriptor over a Windows handle
// (_open_osfhandle), so that the one owner type serves both systems. Windows error codes become errno
// values, so that messages are the same as on Linux; a file held open by another program is EBUSY,
// whose text says so (systemReason).
#pragma once

#include <windows.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/files/FileDescriptor.h"
#include "conversion/model/WideText.h"

namespace quorvanel {

// `path` as the Windows API takes it: "\" between components, and the "\\?\" form (made absolute first)
// when it is longer than the plain API takes.
[[nodiscard]] std::wstring systemPath(std::string_view path);

// A relative path below a folder as the API takes it after the folder's: "\" between components.
[[nodiscard]] std::wstring belowPath(std::string_view below);
// `folder` (a Windows path) and `below` after it, with one backslash between them.
[[nodiscard]] std::wstring joined(const std::wstring& folder, std::string_view below);

// The errno value for a Windows error code (GetLastError).
[[nodiscard]] int errnoOf(DWORD error);
// Sets errno from GetLastError() and returns it.
int lastErrno();

// The handle under a descriptor, and a descriptor that owns `handle` (closed when it cannot).
[[nodiscard]] HANDLE handleOf(const FileDescriptor& file);
[[nodiscard]] HANDLE handleOf(int descriptor);
[[nodiscard]] FileDescriptor descriptorOf(HANDLE handle);

// Opens `path` with CreateFileW: folders too (backup semantics). Shared for reading and writing but not
// for deleting, so that what is open cannot be renamed, removed or swapped for a link meanwhile. With
// `followLink` false a symbolic link or junction is opened itself. Invalid, errno set, on failure.
[[nodiscard]] FileDescriptor openPath(const std::wstring& path, DWORD access, bool followLink);

// The "\\?\" path the system itself has for an open file or folder, links resolved; none on failure.
[[nodiscard]] std::optional<std::wstring> finalPathOf(HANDLE handle);

// Whether `path` is `folder` or below it (both final paths, compared without regard to case).
[[nodiscard]] bool isBeneath(const std::wstring& path, const std::wstring& folder);

[[nodiscard]] std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE handle);

// A file time (100 ns from 1601) as a timespec (from 1970), and back.
[[nodiscard]] timespec timespecOf(const FILETIME& time);
[[nodiscard]] FILETIME fileTimeOf(const timespec& time);

// The path of `name` in the open folder `folder`; none when the folder's path cannot be had.
[[nodiscard]] std::optional<std::wstring> pathIn(int folder, std::string_view name);

// Removes the file `name` in the open folder `folder`. A file still open (shared for deleting) goes
// when its last handle closes.
bool removeFileIn(int folder, const char* name);

}  // namespace quorvanel
