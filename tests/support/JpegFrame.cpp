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

std::vector<std::uint8_t> withFirstScanRepeated(const std::vector<std::uint8_t>& jpeg, int times)
{
    // Segments after the start-of-image marker: FF, the marker, a big-endian length that counts itself.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA))
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    if (at + 4 > jpeg.size() || jpeg.size() < 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9)
        throw std::runtime_error("the JPEG has no scan before its end marker");
    // The coded data runs to the next marker: an FF followed by neither a stuffed 0 nor a restart code.
    std::size_t end = at + 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
        ++end;
    std::vector<std::uint8_t> repeated(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < times; ++i)
        repeated.insert(repeated.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                        jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    repeated.insert(repeated.end(), {0xFF, 0xD9});
    return repeated;
}

}  // namespace quorvanel::test
