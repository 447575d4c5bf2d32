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

namespace {

std::size_t segmentLength(const std::vector<std::uint8_t>& jpeg, std::size_t at)
{
    return 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
}

// Where the coded data that starts at `at` ends: at the next marker, an FF followed by neither a
// stuffed 0 nor a restart code.
std::size_t codedDataEnd(const std::vector<std::uint8_t>& jpeg, std::size_t at)
{
    while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] & 0xF8) != 0xD0))
        ++at;
    return at;
}

}  // namespace

std::vector<std::uint8_t> withScanRepeated(const std::vector<std::uint8_t>& jpeg, int scan, int times)
{
    if (jpeg.size() < 4 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9)
        throw std::runtime_error("the JPEG has no end marker");
    // Segments after the start-of-image marker: FF, the marker, a big-endian length that counts itself.
    std::size_t at = 2;
    std::size_t tablesStart = 0;  // of the Huffman table segments right before `at`, or 0
    for (int seen = 0; at + 4 <= jpeg.size();) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA) {
            const std::size_t start = tablesStart != 0 ? tablesStart : at;
            const std::size_t end = codedDataEnd(jpeg, at + segmentLength(jpeg, at));
            if (seen++ == scan) {
                std::vector<std::uint8_t> repeated(jpeg.begin(), jpeg.end() - 2);
                for (int i = 0; i < times; ++i)
                    repeated.insert(repeated.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(start),
                                    jpeg.begin() + static_cast<std::ptrdiff_t>(end));
                repeated.push_back(0xFF);
                repeated.push_back(0xD9);
                return repeated;
            }
            tablesStart = 0;
            at = end;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker != 0xC4)
            tablesStart = 0;
        else if (tablesStart == 0)
            tablesStart = at;
        at += segmentLength(jpeg, at);
    }
    throw std::runtime_error("the JPEG has no such scan");
}

}  // namespace quorvanel::test
