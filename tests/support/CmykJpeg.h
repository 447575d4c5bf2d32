// CMYK and YCCK JPEG files for fixtures, written and read back through libjpeg, as Adobe's tools store
// them (with the Adobe marker, values inverted: 255 is no ink).
#pragma once

#include <cstdint>
#include <vector>

namespace quorvanel::test {

enum class InkSpace : std::uint8_t { Cmyk, Ycck };

// A JPEG of `cmyk` (4 bytes a pixel, top row first) stored as CMYK or YCCK at quality 90.
[[nodiscard]] std::vector<std::uint8_t> cmykJpeg(std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& cmyk, InkSpace space);

// The CMYK values libjpeg decodes from such a file, 4 bytes a pixel.
[[nodiscard]] std::vector<std::uint8_t> decodedCmyk(const std::vector<std::uint8_t>& jpeg);

}  // namespace quorvanel::test
