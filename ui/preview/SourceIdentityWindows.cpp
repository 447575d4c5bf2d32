#include <windows.h>

#include "ui/preview/PreviewSourceCache.h"

namespace quorvanel {

namespace {

std::int64_t ticksOf(FILETIME time)
{
    return std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

// The volume and file index name the file; its size, last write and creation times (in 100 ns ticks,
// kept as seconds and the rest in nanoseconds) tell how it stood.
std::optional<SourceIdentity> sourceIdentity(const QString& path)
{
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information) != 0;
    ::CloseHandle(file);
    if (!known)
        return std::nullopt;
    constexpr std::int64_t ticksPerSecond = 10'000'000;
    const std::int64_t written = ticksOf(information.ftLastWriteTime);
    const std::int64_t created = ticksOf(information.ftCreationTime);
    return SourceIdentity{information.dwVolumeSerialNumber,
                          (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
                          std::int64_t((std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow),
                          written / ticksPerSecond,
                          long(written % ticksPerSecond * 100),
                          created / ticksPerSecond,
                          long(created % ticksPerSecond * 100)};
}

}  // namespace quorvanel
