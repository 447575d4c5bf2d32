// DeviceOutput on POSIX systems (StandardStreams.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/StandardStreams.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

// Nothing is created, so the path must exist. When this throws, the destructor does not run, so
// close gets only an opened descriptor.
DeviceOutput::DeviceOutput(const std::string& path)
        : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC))
{
    if (fd_ < 0)
        throw withCause(EFCreateError(path), systemReason(errno));
}

DeviceOutput::~DeviceOutput()
{
    ::close(fd_);
}

void DeviceOutput::WriteBuffer(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        // Zero bytes taken sets no errno, hence EIO.
        if (done <= 0)
            throw withCause(EWriteError(), path_ + ": " + systemReason(done < 0 ? errno : EIO));
        // A write may be partial: with 4 of 10 bytes taken, the other 6 go round again.
        bytes = bytes.subspan(static_cast<std::size_t>(done));
        written_ += static_cast<std::uint64_t>(done);
    }
}

}  // namespace quorvanel
