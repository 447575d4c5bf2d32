/*
 * Edits JPEG files held in memory by finding their markers, and returns changed copies. The
 * functions that walk segments start at offset 2 and step by segmentLength; coded scan data
 * carries no length, so codedDataEnd searches for its end instead. withExifOrientation and
 * withIccProfile build payloads and pass them to withSegmentFirst, which inserts at byte 2. No
 * state is shared between calls.
 */
#include "tests/support/JpegFrame.h"

#include <algorithm>
#include <stdexcept>

namespace quorvanel::test {

// The copy is patched in place: four bytes change, while the file's size and coded data stay as
// they were.
std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height)
{
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // The marker, the segment's length (2), the sample precision (1), then height and width,
            // big-endian.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            // Width 300 is 0x012C, stored as 01 then 2C.
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    throw std::runtime_error("the JPEG has no baseline or progressive frame header");
}

namespace {

// Bytes from one marker to the next: 2 for the marker plus the stored length. A stored 00 11 is
// 17, so the step is 19. Reads up to `at + 3`, so callers first check that `at + 4` lies within
// the file.
std::size_t segmentLength(const std::vector<std::uint8_t>& jpeg, std::size_t at)
{
    return 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
}

// Where the coded data that starts at `at` ends: at the next marker, an FF followed by neither a
// stuffed 0 nor a restart code.
std::size_t codedDataEnd(const std::vector<std::uint8_t>& jpeg, std::size_t at)
{
    // The mask covers D0 to D7: D3 & F8 is D0 and is passed over, D9 & F8 is D8 and stops the
    // search.
    while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] & 0xF8) != 0xD0))
        ++at;
    return at;
}

}  // namespace

std::vector<std::uint8_t> withScanRepeated(const std::vector<std::uint8_t>& jpeg, int scan, int times)
{
    // The last two bytes are cut off and written again below, so they have to be the end marker.
    if (jpeg.size() < 4 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9)
        throw std::runtime_error("the JPEG has no end marker");
    // Segments after the start-of-image marker: FF, the marker, a big-endian length that counts itself.
    std::size_t at = 2;
    // 0 can mean none because the walk starts at 2.
    std::size_t tablesStart = 0;  // of the Huffman table segments right before `at`, or 0
    for (int seen = 0; at + 4 <= jpeg.size();) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA) {
            // The copy takes the scan's own Huffman tables along, since a later scan may have
            // redefined them by the time the copy is decoded.
            const std::size_t start = tablesStart != 0 ? tablesStart : at;
            const std::size_t end = codedDataEnd(jpeg, at + segmentLength(jpeg, at));
            if (seen++ == scan) {
                // Copies go after all the file's scans, not beside the original. With `times` 0
                // the result equals the input.
                std::vector<std::uint8_t> repeated(jpeg.begin(), jpeg.end() - 2);
                for (int i = 0; i < times; ++i)
                    repeated.insert(repeated.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(start),
                                    jpeg.begin() + static_cast<std::ptrdiff_t>(end));
                repeated.push_back(0xFF);
                repeated.push_back(0xD9);
                return repeated;
            }
            // These tables belong to the scan just passed; a following scan without tables must
            // start at its own header.
            tablesStart = 0;
            at = end;
            continue;
        }
        if (marker == 0xD9)
            break;
        // In a run of table segments only the first sets the start; any other segment between them
        // and the scan breaks the run.
        if (marker != 0xC4)
            tablesStart = 0;
        else if (tablesStart == 0)
            tablesStart = at;
        at += segmentLength(jpeg, at);
    }
    throw std::runtime_error("the JPEG has no such scan");
}

// `segment` (its marker and payload, without the length) inserted right after the start marker.
std::vector<std::uint8_t> withSegmentFirst(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker,
                                           const std::vector<std::uint8_t>& payload)
{
    // The 16-bit length counts its own 2 bytes, so a payload holds at most 65533.
    if (jpeg.size() < 2 || payload.size() + 2 > 0xFFFF)
        throw std::runtime_error("no room for the segment");
    const std::size_t length = payload.size() + 2;
    std::vector<std::uint8_t> segment{0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                                      static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    std::vector<std::uint8_t> result = jpeg;
    result.insert(result.begin() + 2, segment.begin(), segment.end());
    return result;
}

std::vector<std::uint8_t> withExifOrientation(const std::vector<std::uint8_t>& jpeg, int orientation, bool bigEndian)
{
    std::vector<std::uint8_t> exif{'E', 'x', 'i', 'f', 0, 0};
    const auto put16 = [&](unsigned value) {
        const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
        const std::uint8_t low = static_cast<std::uint8_t>(value);
        exif.push_back(bigEndian ? high : low);
        exif.push_back(bigEndian ? low : high);
    };
    // Halves are swapped as well as bytes: 8 becomes 00 00 00 08 or 08 00 00 00.
    const auto put32 = [&](std::uint32_t value) {
        put16(bigEndian ? value >> 16 : value & 0xFFFF);
        put16(bigEndian ? value & 0xFFFF : value >> 16);
    };
    // Offsets in the directory count from this byte, not from the "Exif" prefix.
    exif.push_back(bigEndian ? 'M' : 'I');
    exif.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    // Two order letters, the 2-byte 42 and this 4-byte offset make 8.
    put32(8);    // the first directory, right after the header
    // TIFF wants entries in ascending tag order, hence 271 before 274.
    put16(2);    // entries: one before the orientation, so that it is looked for
    put16(271);  // the camera's maker, an ASCII string held in the entry itself
    put16(2);
    put32(4);
    for (const char letter : {'Q', 'V', 'L', '\0'})
        exif.push_back(static_cast<std::uint8_t>(letter));
    put16(274);
    put16(3);  // SHORT
    put32(1);
    // A SHORT fills the first half of the 4-byte value field in either byte order; the zero after
    // it pads the rest.
    put16(static_cast<unsigned>(orientation));
    put16(0);
    put32(0);  // no next directory
    return withSegmentFirst(jpeg, 0xE1, exif);
}

std::vector<JpegSegment> segmentsBeforeScan(const std::vector<std::uint8_t>& jpeg)
{
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw std::runtime_error("the JPEG has no start marker");
    std::vector<JpegSegment> segments;
    for (std::size_t at = 2;;) {
        // The size test comes first because the other two read bytes up to `at + 3`.
        if (at + 4 > jpeg.size() || jpeg[at] != 0xFF || at + segmentLength(jpeg, at) > jpeg.size())
            throw std::runtime_error("the JPEG's segments do not reach a scan");
        const std::size_t end = at + segmentLength(jpeg, at);
        segments.push_back(
            {jpeg[at + 1],
             {jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4), jpeg.begin() + static_cast<std::ptrdiff_t>(end)}});
        // Tested after the push, so the scan header is the last segment returned.
        if (jpeg[at + 1] == 0xDA)
            return segments;
        at = end;
    }
}

std::vector<std::uint8_t> withIccProfile(const std::vector<std::uint8_t>& jpeg,
                                         const std::vector<std::uint8_t>& profile, std::size_t chunkBytes,
                                         bool lastChunkFirst)
{
    // Rounded up: 100 bytes in chunks of 40 make 139 / 40 = 3 chunks, of 40, 40 and 20. An empty
    // profile makes none and the file comes back unchanged.
    const std::size_t chunks = (profile.size() + chunkBytes - 1) / chunkBytes;
    std::vector<std::uint8_t> result = jpeg;
    // Each is inserted after the start marker: the last one inserted is stored first.
    for (std::size_t n = 0; n < chunks; ++n) {
        // With 3 chunks, i runs 2, 1, 0 to store them in order, or 0, 1, 2 to store the last
        // first.
        const std::size_t i = lastChunkFirst ? n : chunks - 1 - n;
        std::vector<std::uint8_t> payload{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        // Chunk numbers start at 1, and each chunk repeats the total.
        payload.push_back(static_cast<std::uint8_t>(i + 1));
        payload.push_back(static_cast<std::uint8_t>(chunks));
        const auto first = profile.begin() + static_cast<std::ptrdiff_t>(i * chunkBytes);
        const auto last = profile.begin() + static_cast<std::ptrdiff_t>(std::min(profile.size(), (i + 1) * chunkBytes));
        payload.insert(payload.end(), first, last);
        result = withSegmentFirst(result, 0xE2, payload);
    }
    return result;
}

}  // namespace quorvanel::test
