// Joins coded bit strings into one entropy-coded segment, as a file holds it: each string goes on at
// whatever bit the one before it ended, every 0xFF byte of the joined stream is followed by a 0x00 so
// that it cannot read as a marker, and the last byte is padded with 1-bits. Works a 64-bit word at a
// time, and writes straight into the sink's room.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/ByteSink.h"

namespace quorvanel {

class BitJoiner {
public:
    explicit BitJoiner(ByteSink& sink) noexcept : sink_(sink) { }

    // Appends the first `bitCount` bits of `bits`, the most significant bit of each byte first; `bits`
    // holds at least that many. Returns false when the sink cannot take the bytes.
    [[nodiscard]] bool append(std::span<const std::uint8_t> bits, std::uint64_t bitCount) noexcept;

    // Pads the bits of a last, partial byte with 1-bits and writes it. Returns false when the sink
    // cannot take it.
    [[nodiscard]] bool finish() noexcept;

private:
    [[nodiscard]] bool writeWholeBytes() noexcept;

    ByteSink& sink_;
    std::uint64_t pending_ = 0;  // bits not yet written, from the most significant bit down
    unsigned pendingBits_ = 0;   // fewer than 8 between calls
};

}  // namespace quorvanel
