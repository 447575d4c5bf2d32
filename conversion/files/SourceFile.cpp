#include "conversion/files/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "conversion/files/FileDescriptor.h"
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
            const ssize_t got = ::pread(file_.get(), into.data(), into.size(), static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;  // a read error, or the file has shrunk since it was opened
            into = into.subspan(static_cast<std::size_t>(got));
            offset += static_cast<std::uint64_t>(got);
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
    // O_NONBLOCK: a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor file = openLocation(location, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat status { };
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        throw withCause(EFOpenError(location.shown), unreachableReason(location, errno));
    if (S_ISDIR(status.st_mode))
        throw withCause(EFOpenError(location.shown), systemReason(EISDIR));
    if (!S_ISREG(status.st_mode))
        throw withCause(EFOpenError(location.shown), "not a regular file");
    try {
        return std::make_shared<const SourceFile>(std::move(file), static_cast<std::uint64_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
