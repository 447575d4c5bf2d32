// DeviceOutput on Windows (StandardStreams.h): NUL, a named pipe, a serial port, opened through the C
// runtime so that its errno gives the same reasons as on Linux.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "cli/StandardStreams.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/WideText.h"

namespace quorvanel {

DeviceOutput::DeviceOutput(const std::string& path)
        : path_(path), fd_(::_wopen(wideOf(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT))
{
    if (fd_ < 0)
        throw withCause(EFCreateError(path), systemReason(errno));
}

DeviceOutput::~DeviceOutput()
{
    ::_close(fd_);
}

void DeviceOutput::WriteBuffer(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // _write takes an unsigned int count: at most 1 GiB at a time.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
        const int done = ::_write(fd_, bytes.data(), chunk);
        if (done <= 0)
            throw withCause(EWriteError(), path_ + ": " + systemReason(done < 0 ? errno : EIO));
        bytes = bytes.subspan(static_cast<std::size_t>(done));
        written_ += static_cast<std::uint64_t>(done);
    }
}

}  // namespace quorvanel
