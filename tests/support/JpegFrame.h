// Rewrites JPEG files: into hostile ones (a frame header that claims far more pixels than the file
// holds, a file of more scans than any encoder writes), and into camera files that say how they are
// shown (an EXIF orientation, an embedded ICC profile); and reads the segments a file starts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvanel::test {

// `jpeg` with its first baseline or progressive frame header (FF C0 or FF C2) claiming width × height.
// Throws std::runtime_error when the file has no such header.
[[nodiscard]] std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                                     std::uint16_t height);

// `jpeg` with its scan number `scan` (from 0: its SOS segment, its coded data and the Huffman tables
// defined just before it) written `times` more times before the end marker. In a progressive file the
// first scans of a band (the DC scan, 0, or the first AC one, 1) decode the same way again: the library
// notes a repeated scan with a warning only. Throws std::runtime_error when the file has no such scan.
[[nodiscard]] std::vector<std::uint8_t> withScanRepeated(const std::vector<std::uint8_t>& jpeg, int scan, int times);

// `jpeg` with an APP1 EXIF segment after its start marker whose first directory holds the orientation
// tag (274) with `orientation`, in big-endian ("MM") or little-endian ("II") TIFF byte order.
[[nodiscard]] std::vector<std::uint8_t> withExifOrientation(const std::vector<std::uint8_t>& jpeg, int orientation,
                                                            bool bigEndian = true);

// `jpeg` with a segment of `marker` holding `payload` right after its start marker. Throws
// std::runtime_error when the payload does not fit in a segment.
[[nodiscard]] std::vector<std::uint8_t> withSegmentFirst(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker,
                                                         const std::vector<std::uint8_t>& payload);

struct JpegSegment {
    std::uint8_t marker = 0;            // the byte after FF: 0xE1 for APP1, 0xFE for COM
    std::vector<std::uint8_t> payload;  // without the length
};

// The segments of `jpeg` after its start marker, up to and including its first SOS (whose payload is
// the scan's header). Throws std::runtime_error when the file is not laid out so.
[[nodiscard]] std::vector<JpegSegment> segmentsBeforeScan(const std::vector<std::uint8_t>& jpeg);

// `jpeg` without the segments before its first scan for which `drop` is true.
template <typename Drop>
[[nodiscard]] std::vector<std::uint8_t> withoutSegments(const std::vector<std::uint8_t>& jpeg, Drop drop);

// `jpeg` with `profile` embedded after its start marker, cut into APP2 "ICC_PROFILE" chunks of at most
// `chunkBytes` bytes, numbered in order; stored in that order, or the last chunk first when asked.
[[nodiscard]] std::vector<std::uint8_t> withIccProfile(const std::vector<std::uint8_t>& jpeg,
                                                       const std::vector<std::uint8_t>& profile,
                                                       std::size_t chunkBytes = 65519, bool lastChunkFirst = false);

template <typename Drop>
std::vector<std::uint8_t> withoutSegments(const std::vector<std::uint8_t>& jpeg, Drop drop)
{
    std::vector<std::uint8_t> result(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    for (const JpegSegment& segment : segmentsBeforeScan(jpeg)) {
        const std::size_t size = 4 + segment.payload.size();
        if (!drop(segment))
            result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                          jpeg.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return result;
}

}  // namespace quorvanel::test
