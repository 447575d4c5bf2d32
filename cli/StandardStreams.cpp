#include "cli/StandardStreams.h"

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
            throw EReadError();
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
        throw EWriteError();
    written_ += bytes.size();
}

}  // namespace quorvanel
