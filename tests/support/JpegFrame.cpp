#include "tests/support/JpegFrame.h"

#include <stdexcept>

namespace quorvanel::test {

std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height)
{
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // The marker, the segment's length (2), the sample precision (1), then height and width,
            // big-endian.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    throw std::runtime_error("the JPEG has no baseline or progressive frame header");
}

}  // namespace quorvanel::test
