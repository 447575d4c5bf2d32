// Windows: the source is a handle read at offsets (ReadFile with an OVERLAPPED offset, which the
// system serialises on one handle, so any number of threads may read). Only disk files are opened:
// a folder, a pipe or a device fails as on Linux.
#include <fcntl.h>

#include <cerrno>
#include <limits>
#include <new>
#include <utility>

#include "conversion/files/SourceFile.h"
#include "conversion/files/WindowsFiles.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

class SourceFile final : public ByteSource {
public:
    SourceFile(FileDescriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) { }

    std::uint64_t size() const noexcept override { return size_; }

    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override
    {
        if (offset > size_ || into.size() > size_ - offset)
            return false;
        while (!into.empty()) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
            DWORD got = 0;
            if (!::ReadFile(handleOf(file_), into.data(), wanted, &got, &at) || got == 0)
                return false;  // a read error, or the file has shrunk since it was opened
            into = into.subspan(got);
            offset += got;
        }
        return true;
    }

private:
    FileDescriptor file_;
    std::uint64_t size_;
};

}  // namespace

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
    try {
        return std::make_shared<const SourceFile>(std::move(file), size);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
