#include "conversion/model/ByteBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

constexpr std::size_t hugePageSize = std::size_t{2} << 20;
// Below this, malloc serves better than a mapping of its own.
constexpr std::size_t mappingThreshold = std::size_t{4} << 20;

std::size_t roundUpToHugePages(std::size_t size)
{
    return size > SIZE_MAX - hugePageSize ? 0 : (size + hugePageSize - 1) / hugePageSize * hugePageSize;
}

// Asks for huge pages over the whole huge pages that `size` bytes fill; a partial last one stays in
// small pages so that it costs only what is used. Advice only: without huge pages the block still works.
void adviseHugePages(std::uint8_t* block, std::size_t size) noexcept
{
    const std::size_t whole = size / hugePageSize * hugePageSize;
    if (whole != 0)
        ::madvise(block, whole, MADV_HUGEPAGE);
}

// Fresh anonymous mappings read as zeros, so they serve both uninitialised and zeroed blocks.
std::uint8_t* mapBlock(std::size_t length) noexcept
{
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
}

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
          mappedLength_(std::exchange(other.mappedLength_, 0)), pages_(other.pages_)
{ }

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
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
    if (mappedLength_ != 0)
        ::munmap(bytes_, mappedLength_);
    else
        std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
    mappedLength_ = 0;
}

ByteBuffer ByteBuffer::tryUninitialised(std::size_t size, Pages pages) noexcept
{
    if (size >= mappingThreshold) {
        const std::size_t length = roundUpToHugePages(size);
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
        if (newSize <= mappedLength_) {
            size_ = newSize;
            return true;
        }
        const std::size_t length = roundUpToHugePages(newSize);
        void* moved = length != 0 ? ::mremap(bytes_, mappedLength_, length, MREMAP_MAYMOVE) : MAP_FAILED;
        if (moved == MAP_FAILED)
            return false;
        bytes_ = static_cast<std::uint8_t*>(moved);
        if (pages_ == Pages::Huge)
            adviseHugePages(bytes_, newSize);
        size_ = newSize;
        mappedLength_ = length;
        return true;
    }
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
