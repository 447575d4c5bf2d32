/*
 * Gets, resizes and frees one byte block by two routes: the malloc family for requests under 4
 * MiB, page mappings from there up. The route is fixed when the block is made, and mappedLength_
 * records it for release() and tryResize(). A null bytes_ means there is no block, while a request
 * for zero bytes still yields a real pointer.
 */
#include "conversion/model/ByteBuffer.h"

#include <cstdlib>
#include <utility>

#include "conversion/model/Exceptions.h"
#include "conversion/model/PageBlocks.h"

namespace quorvanel {
namespace {

// Below this, malloc serves better than a mapping of its own.
constexpr std::size_t mappingThreshold = std::size_t{4} << 20;

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
          mappedLength_(std::exchange(other.mappedLength_, 0)), pages_(other.pages_)
{ }

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    // Without this test a self-move would free the block and then take over null.
    if (this != &other) {
        release();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
        pages_ = other.pages_;
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    release();
}

void ByteBuffer::release() noexcept
{
    // Unmapping needs the mapped length, as size_ may be smaller. An empty buffer takes the other
    // branch, where free(nullptr) does nothing.
    if (mappedLength_ != 0)
        unmapBlock(bytes_, mappedLength_);
    else
        std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
    mappedLength_ = 0;
}

ByteBuffer ByteBuffer::tryUninitialised(std::size_t size, Pages pages) noexcept
{
    if (size >= mappingThreshold) {
        // A rounded length of 0 counts as failure: stored in mappedLength_, it would mark the
        // block as malloc's.
        const std::size_t length = roundUpToBlockSize(size);
        auto* block = length != 0 ? mapBlock(length) : nullptr;
        if (block == nullptr)
            return ByteBuffer();
        if (pages == Pages::Huge)
            adviseHugePages(block, size);
        return ByteBuffer(block, size, length, pages);
    }
    // malloc(0) may return nullptr legitimately; ask for one byte so that null always means failure.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    return bytes ? ByteBuffer(bytes, size, 0, pages) : ByteBuffer();
}

ByteBuffer ByteBuffer::uninitialised(std::size_t size)
{
    auto buffer = tryUninitialised(size);
    if (buffer.data() == nullptr)
        throw EOutOfMemory();
    return buffer;
}

ByteBuffer ByteBuffer::zeroed(std::size_t size, Pages pages)
{
    if (size >= mappingThreshold) {
        auto buffer = tryUninitialised(size, pages);  // a fresh mapping is zero already
        if (buffer.data() == nullptr)
            throw EOutOfMemory();
        return buffer;
    }
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (bytes == nullptr)
        throw EOutOfMemory();
    return ByteBuffer(bytes, size, 0, pages);
}

bool ByteBuffer::tryResize(std::size_t newSize) noexcept
{
    if (bytes_ == nullptr) {
        *this = tryUninitialised(newSize, pages_);
        return bytes_ != nullptr;
    }
    if (mappedLength_ != 0) {
        // Only size_ changes here: a 6 MiB mapping cut to 1 MiB keeps its full length, so growing
        // back to 6 MiB moves nothing.
        if (newSize <= mappedLength_) {
            size_ = newSize;
            return true;
        }
        const std::size_t length = roundUpToBlockSize(newSize);
        auto* moved = length != 0 ? remapBlock(bytes_, mappedLength_, length) : nullptr;
        if (moved == nullptr)
            return false;
        bytes_ = moved;
        if (pages_ == Pages::Huge)
            adviseHugePages(bytes_, newSize);
        size_ = newSize;
        mappedLength_ = length;
        return true;
    }
    // A failed realloc leaves the old block valid, so bytes_ is replaced only once the result is
    // known. Size 0 asks for one byte, since realloc to 0 may free the block. Growth past
    // mappingThreshold stays on the heap too.
    auto* moved = static_cast<std::uint8_t*>(std::realloc(bytes_, newSize == 0 ? 1 : newSize));
    if (moved == nullptr) {
        if (newSize > size_)
            return false;
        moved = bytes_;  // the larger block serves as well
    }
    bytes_ = moved;
    size_ = newSize;
    return true;
}

}  // namespace quorvanel
