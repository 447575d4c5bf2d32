// Decodes a JPEG completely with libjpeg, only to check what the encoder wrote.
#pragma once

#include <cstdint>
#include <span>

namespace quorvanel::fuzz {

struct JpegDecodeResult {
    bool decoded = false;  // every scanline was read without a library error
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

[[nodiscard]] JpegDecodeResult decodeJpegForCheck(std::span<const std::uint8_t> jpeg) noexcept;

}  // namespace quorvanel::fuzz
