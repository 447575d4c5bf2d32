// Where an encoder's output goes, in order, as it is made. A writer asks for room, fills some of it and
// commits what it filled, so output is written in place without a copy. MemorySink keeps everything in
// one buffer; a sink that writes on to a file as the bytes come fits the same seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/model/ByteBuffer.h"

namespace quorvanel {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Room for at least `size` bytes after those committed so far; an empty span when it cannot be had.
    // Reserving again gives up any room not committed.
    [[nodiscard]] virtual std::span<std::uint8_t> reserve(std::size_t size) noexcept = 0;
    // The first `size` bytes of the room last reserved now hold output.
    virtual void commit(std::size_t size) noexcept = 0;

    // Reserves, copies and commits. Returns false when the room cannot be had.
    [[nodiscard]] bool write(std::span<const std::uint8_t> bytes) noexcept;
};

// Collects the output in memory, doubling its buffer as it fills. The first size is a guess at the
// whole output; pages past what is written stay untouched.
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::size_t sizeGuess) noexcept : sizeGuess_(sizeGuess) { }

    [[nodiscard]] std::span<std::uint8_t> reserve(std::size_t size) noexcept override;
    void commit(std::size_t size) noexcept override { used_ += size; }

    // Hands over what was committed, in a buffer of exactly that size; the sink is then empty.
    [[nodiscard]] ByteBuffer take() noexcept;

private:
    ByteBuffer bytes_{};
    std::size_t used_ = 0;
    std::size_t sizeGuess_;
};

}  // namespace quorvanel
