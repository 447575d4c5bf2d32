// Where our code talks to libpng: PNG streams decoded through its simplified reading interface, which
// reports failure by return value (no setjmp of ours, no callbacks into our code). Nothing here throws.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/ByteBuffer.h"
#include "conversion/model/Failure.h"

namespace quorvanel {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;  // rows of blue, green, red and straight alpha; otherwise blue, green, red
    ByteBuffer pixels;   // rows top-down, width × (3 or 4) bytes each
};

// Decodes a PNG stream to 8-bit sRGB, expanding palettes and greys; 16-bit samples are scaled to 8 bits
// as sRGB values, not taken as linear. Fails with InvalidBitmap for a stream that is not PNG, is damaged
// or cut short, or claims more pixels than its bytes justify, and with OutOfMemory.
[[nodiscard]] Failure decodePng(std::span<const std::uint8_t> stream, DecodedPng& out) noexcept;

}  // namespace quorvanel
