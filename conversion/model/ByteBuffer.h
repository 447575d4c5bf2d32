// A block of bytes on the heap, owned by one object. Unlike std::vector it can be made without touching
// its memory: uninitialised() for data about to be read in, zeroed() for a raster that is filled
// sparsely. Large blocks are anonymous mappings of their own, advised to use huge pages unless asked
// not to (on Linux; PageBlocks.h): filling a picture-sized block then costs a few hundred page faults instead of tens
// of thousands, and pages that are never written cost address space only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvanel {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    // A buffer that may be filled only in part (an output whose size is a guess, a raster that run-length
    // data writes here and there) asks for small pages: a huge page would make each byte written cost
    // 2 MiB.
    enum class Pages : std::uint8_t { Huge, Small };
    // Both throw EOutOfMemory when the block cannot be had.
    [[nodiscard]] static ByteBuffer uninitialised(std::size_t size);
    [[nodiscard]] static ByteBuffer zeroed(std::size_t size, Pages pages = Pages::Huge);
    // For code that must not throw: data() is null when the block cannot be had.
    [[nodiscard]] static ByteBuffer tryUninitialised(std::size_t size, Pages pages = Pages::Huge) noexcept;

    [[nodiscard]] std::uint8_t* data() { return bytes_; }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::span<std::uint8_t> span() { return {bytes_, size_}; }
    [[nodiscard]] std::span<const std::uint8_t> span() const { return {bytes_, size_}; }

    // Changes the size, keeping the bytes that both sizes hold; new bytes are uninitialised. The block
    // may move. Returns false, leaving the buffer as it was, when the memory cannot be had; shrinking
    // always succeeds.
    [[nodiscard]] bool tryResize(std::size_t newSize) noexcept;

private:
    ByteBuffer(std::uint8_t* bytes, std::size_t size, std::size_t mappedLength, Pages pages)
            : bytes_(bytes), size_(size), mappedLength_(mappedLength), pages_(pages)
    { }
    void release() noexcept;

    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mappedLength_ = 0;  // 0: the block came from malloc
    Pages pages_ = Pages::Huge;
};

}  // namespace quorvanel
