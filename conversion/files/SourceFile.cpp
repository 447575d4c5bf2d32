#include "conversion/files/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "conversion/Exceptions.h"
#include "conversion/files/FileDescriptor.h"

namespace quorvanel {

std::shared_ptr<const ByteBuffer> readSourceFile(std::string_view path)
{
    const std::string pathText(path);
    // O_NONBLOCK: a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor file(::open(pathText.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw EFOpenError(path);

    auto buffer = ByteBuffer::uninitialised(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (!buffer.tryResize(filled))  // a file that shrank while it was read
        throw EOutOfMemory();
    return std::make_shared<const ByteBuffer>(std::move(buffer));
}

}  // namespace quorvanel
