// Windows: the source is a handle read at offsets (ReadFile with an OVERLAPPED offset, which the
// system serialises on one handle, so any number of threads may read). Only disk files are opened:
// a folder, a pipe or a device fails as on Linux.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "conversion/files/OpenedSourceFile.h"
#include "conversion/files/SourceFile.h"
#include "conversion/files/WindowsFiles.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

std::int64_t readSomeAt(const FileDescriptor& file, std::uint64_t offset, std::span<std::uint8_t> into) noexcept
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), into.data(), wanted, &got, &at))
        return -1;
    return got;
}

std::shared_ptr<const ByteSource> openSourceFile(const FileLocation& location)
{
    FileDescriptor file = openLocation(location, O_RDONLY);
    const auto information = file.valid() ? informationOf(handleOf(file)) : std::nullopt;
    if (!information)
        throw withCause(EFOpenError(location.shown), unreachableReason(location, errno));
    if ((information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw withCause(EFOpenError(location.shown), systemReason(EISDIR));
    if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK)
        throw withCause(EFOpenError(location.shown), "not a regular file");
    const std::uint64_t size = (std::uint64_t{information->nFileSizeHigh} << 32) | information->nFileSizeLow;
    return sourceOverFile(std::move(file), size);
}

}  // namespace quorvanel
