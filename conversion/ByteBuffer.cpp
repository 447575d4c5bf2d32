#include "conversion/ByteBuffer.h"

#include <cstdlib>

#include "conversion/Exceptions.h"

namespace quorvanel {

void ByteBuffer::FreeDeleter::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}

ByteBuffer ByteBuffer::tryUninitialised(std::size_t size) noexcept
{
    // malloc(0) may return nullptr legitimately; ask for one byte so that null always means failure.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    return bytes == nullptr ? ByteBuffer() : ByteBuffer(bytes, size);
}

ByteBuffer ByteBuffer::uninitialised(std::size_t size)
{
    auto buffer = tryUninitialised(size);
    if (buffer.data() == nullptr)
        throw EOutOfMemory();
    return buffer;
}

ByteBuffer ByteBuffer::zeroed(std::size_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (bytes == nullptr)
        throw EOutOfMemory();
    return ByteBuffer(bytes, size);
}

void ByteBuffer::shrink(std::size_t newSize)
{
    if (newSize >= size_)
        return;
    if (auto* smaller = static_cast<std::uint8_t*>(std::realloc(bytes_.get(), newSize == 0 ? 1 : newSize))) {
        (void)bytes_.release();
        bytes_.reset(smaller);
    }
    size_ = newSize;
}

}  // namespace quorvanel
