#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "conversion/Exceptions.h"

namespace quorvanel {

std::shared_ptr<const ByteSource> readWholeStream(std::istream& in)
{
    constexpr std::size_t chunk = std::size_t{1} << 20;
    ByteBuffer buffer = ByteBuffer::uninitialised(chunk);
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size() && !buffer.tryResize(buffer.size() * 2))
            throw EOutOfMemory();
        in.read(reinterpret_cast<char*>(buffer.data() + filled), static_cast<std::streamsize>(buffer.size() - filled));
        filled += static_cast<std::size_t>(in.gcount());
        if (in.bad())
            throw withCause(EReadError(), "standard input");
        if (in.eof())
            break;
    }
    (void)buffer.tryResize(filled);  // shrinks
    return std::make_shared<const MemorySource>(std::move(buffer));
}

void OutputStream::WriteBuffer(std::span<const std::uint8_t> bytes)
{
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out_.flush();
    if (!out_)
        throw withCause(EWriteError(), "standard output");
    written_ += bytes.size();
}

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
        if (done <= 0)
            throw withCause(EWriteError(), path_ + ": " + systemReason(done < 0 ? errno : EIO));
        bytes = bytes.subspan(static_cast<std::size_t>(done));
        written_ += static_cast<std::uint64_t>(done);
    }
}

}  // namespace quorvanel
