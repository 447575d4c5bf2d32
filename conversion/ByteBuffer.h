// A fixed-size block of bytes on the heap, owned by one object. Unlike std::vector it can be made
// without touching its memory: uninitialised() for data about to be read in, zeroed() for a raster that
// is filled sparsely (large zeroed blocks come from the system as untouched pages, so a picture that
// claims a huge size costs address space, not memory, until it is written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quorvanel {

class ByteBuffer {
public:
    ByteBuffer() = default;

    // Both throw EOutOfMemory when the block cannot be had.
    [[nodiscard]] static ByteBuffer uninitialised(std::size_t size);
    [[nodiscard]] static ByteBuffer zeroed(std::size_t size);
    // For code that must not throw: data() is null when the block cannot be had.
    [[nodiscard]] static ByteBuffer tryUninitialised(std::size_t size) noexcept;

    [[nodiscard]] std::uint8_t* data() { return bytes_.get(); }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_.get(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::span<std::uint8_t> span() { return {bytes_.get(), size_}; }
    [[nodiscard]] std::span<const std::uint8_t> span() const { return {bytes_.get(), size_}; }

    // Gives back the unused tail of the block; never fails (the block stays as it is if it cannot shrink).
    void shrink(std::size_t newSize);

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* bytes) const;
    };

    ByteBuffer(std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::unique_ptr<std::uint8_t[], FreeDeleter> bytes_;
    std::size_t size_ = 0;
};

}  // namespace quorvanel
