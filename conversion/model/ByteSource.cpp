/*
 * Copies byte ranges out of memory, and reads a range of any source into a new buffer, with
 * failures thrown as exceptions.
 */
#include "conversion/model/ByteSource.h"

#include <cstring>
#include <limits>
#include <new>

#include "conversion/model/Exceptions.h"

namespace quorvanel {

bool MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept
{
    // The subtraction cannot wrap once the offset is known to be within the size; an empty read
    // exactly at the end succeeds.
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset)
        return false;
    if (!into.empty())
        std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return true;
}

ByteBuffer readBytes(const ByteSource& source, std::uint64_t offset, std::uint64_t length)
{
    if (length > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory();
    try {
        ByteBuffer bytes = ByteBuffer::uninitialised(static_cast<std::size_t>(length));
        if (!source.readAt(offset, bytes.span()))
            throw EReadError();
        return bytes;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
