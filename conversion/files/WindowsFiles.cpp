/*
 * Translates between the descriptors, errno values, "/" paths and timespecs of the rest of the
 * program and the handles, error codes, wide paths and FILETIMEs of Win32. A path given as text is
 * made ready by systemPath and opened by openPath, which hands back a descriptor. For work inside
 * an open folder the way is reversed: pathIn turns the descriptor into a handle, asks finalPathOf
 * where that folder is, and appends the name.
 */
#include "conversion/files/WindowsFiles.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <vector>

namespace quorvanel {
namespace {

// The plain API takes MAX_PATH characters with the terminating null, and a folder to be created
// 12 fewer (room for an 8.3 name); longer paths take the "\\?\" form.
constexpr std::size_t plainPathLimit = MAX_PATH - 12;

// The first call returns the size with the null, the second the length without it. A length of
// needed or more means the answer no longer fits, for instance because the current folder changed
// between the calls; the path is then returned as given.
std::wstring fullPathOf(const std::wstring& path)
{
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return full;
}

}  // namespace

// The separators must be changed here because the "\\?\" form, which these paths may end up in,
// does not accept "/" as one.
std::wstring belowPath(std::string_view below)
{
    std::wstring wide = wideOf(below);
    for (wchar_t& character : wide)
        if (character == L'/')
            character = L'\\';
    return wide;
}

std::wstring systemPath(std::string_view path)
{
    std::wstring wide = belowPath(path);
    // A path of 247 characters is passed on as it is, one of 248 is rewritten. The prefix switches
    // off the system's own handling of relative paths, "." and "..", so the path is made full
    // first.
    if (wide.size() < plainPathLimit || wide.starts_with(L"\\\\?\\"))
        return wide;
    std::wstring full = fullPathOf(wide);
    // A network path needs its own form: "\\server\share\a" loses its two leading backslashes and
    // becomes "\\?\UNC\server\share\a".
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

int errnoOf(DWORD error)
{
    // Several causes share one errno value: a missing drive or server reads as a missing file, and
    // each kind of use by another program as EBUSY. Codes not listed become EIO.
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

// Call this directly after the failing call, since another system call in between may replace the
// error it reads.
int lastErrno()
{
    errno = errnoOf(::GetLastError());
    return errno;
}

// The handle still belongs to the descriptor and must not be closed by the caller. A negative
// descriptor is answered here, as _get_osfhandle would treat it as an invalid parameter.
HANDLE handleOf(int descriptor)
{
    return descriptor < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

HANDLE handleOf(const FileDescriptor& file)
{
    return handleOf(file.get());
}

// Takes ownership of the handle: on success closing the descriptor closes it too, and on failure
// it is closed here. errno is set after CloseHandle so that the caller sees EMFILE.
FileDescriptor descriptorOf(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE)
        return FileDescriptor();
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return FileDescriptor(descriptor);
}

FileDescriptor openPath(const std::wstring& path, DWORD access, bool followLink)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW does not open folders.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle =
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        lastErrno();
        return FileDescriptor();
    }
    return descriptorOf(handle);
}

// Wine answers GetFinalPathNameByHandleW only for paths that fit in MAX_PATH. Beyond that: the path on
// its volume (FileNameInfo) after the drive whose volume has the file's serial number.
std::optional<std::wstring> pathOnItsDrive(HANDLE handle)
{
    constexpr std::size_t longestPath = 32767;
    std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + longestPath * sizeof(wchar_t));
    auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    BY_HANDLE_FILE_INFORMATION file{};
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, name, static_cast<DWORD>(buffer.size())) ||
        !::GetFileInformationByHandle(handle, &file))
        return std::nullopt;
    std::wstring drives(512, L'\0');
    const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(drives.size()), drives.data());
    if (length == 0 || length >= drives.size())
        return std::nullopt;
    // The list holds null-terminated roots and ends with an empty one: from "C:\" the step is 3 +
    // 1 characters to the next.
    for (const wchar_t* drive = drives.c_str(); *drive != L'\0'; drive += std::wcslen(drive) + 1) {
        DWORD serial = 0;
        // The name starts at the volume's root, so "C:" and "\a\b" make "\\?\C:\a\b".
        // FileNameLength counts bytes, hence the division.
        if (::GetVolumeInformationW(drive, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) &&
            serial == file.dwVolumeSerialNumber)
            return L"\\\\?\\" + std::wstring(drive, 2) +
                   std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t));
    }
    return std::nullopt;
}

std::optional<std::wstring> finalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    // One retry is enough for a path longer than the first buffer, because the failed call tells
    // the size needed; if the second fails as well, the drive search takes over.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            break;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // the size asked for, with the null
    }
    return pathOnItsDrive(handle);
}

// Compares as text, ignoring case, so both paths should come in the same form. A folder counts as
// beneath itself.
bool isBeneath(const std::wstring& path, const std::wstring& folder)
{
    if (path.size() < folder.size())
        return false;
    const auto sameText = [](std::wstring_view a, std::wstring_view b) {
        return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                      TRUE) == CSTR_EQUAL;
    };
    if (!sameText(std::wstring_view(path).substr(0, folder.size()), folder))
        return false;
    // The match must end at a component: "C:\database" begins with "C:\data" but goes on with "b",
    // so it is not beneath it. A root such as "C:\" already ends in the separator.
    return path.size() == folder.size() || folder.ends_with(L'\\') || path[folder.size()] == L'\\';
}

std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) {
        lastErrno();
        return std::nullopt;
    }
    return information;
}

std::optional<std::wstring> pathIn(int folder, std::string_view name)
{
    auto path = finalPathOf(handleOf(folder));
    if (!path) {
        lastErrno();
        return std::nullopt;
    }
    // A drive's root already ends in a backslash; a second one would not be dropped under the
    // "\\?\" prefix that the final path carries.
    if (!path->ends_with(L'\\'))
        *path += L'\\';
    *path += wideOf(name);
    return path;
}

bool removeFileIn(int folder, const char* name)
{
    const auto path = pathIn(folder, name);
    return path && ::DeleteFileW(path->c_str());
}

std::wstring joined(const std::wstring& folder, std::string_view below)
{
    std::wstring path = folder;
    // An empty `below` means the folder itself, which is returned without a trailing backslash
    // added.
    if (!below.empty()) {
        if (!path.ends_with(L'\\'))
            path += L'\\';
        path += belowPath(below);
    }
    return path;
}

namespace {

// FILETIME counts 100 ns from 1601; timespec counts from 1970.
constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::int64_t secondsFrom1601To1970 = 11'644'473'600;

}  // namespace

timespec timespecOf(const FILETIME& time)
{
    // 15,000,000 ticks past the start of 1970 give 1 second and 500,000,000 ns. Because the
    // division is done on the count from 1601, times before 1970 also get a nanosecond part that
    // is not negative.
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    timespec unix{};
    unix.tv_sec = static_cast<decltype(unix.tv_sec)>(ticks / ticksPerSecond - secondsFrom1601To1970);
    unix.tv_nsec = static_cast<decltype(unix.tv_nsec)>(ticks % ticksPerSecond * 100);
    return unix;
}

FILETIME fileTimeOf(const timespec& time)
{
    // Nanoseconds below a full tick are cut off: 250 ns become 2 ticks, so a time converted there
    // and back can lose up to 99 ns.
    const auto ticks =
        static_cast<std::uint64_t>((static_cast<std::int64_t>(time.tv_sec) + secondsFrom1601To1970) * ticksPerSecond +
                                   static_cast<std::int64_t>(time.tv_nsec) / 100);
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace quorvanel
