// Rewrites JPEG files: into hostile ones (a frame header that claims far more pixels than the file
// holds, a file of more scans than any encoder writes), and into camera files that say how they are
// shown (an EXIF orientation, an embedded ICC profile).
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

// `jpeg` with `profile` embedded after its start marker, cut into APP2 "ICC_PROFILE" chunks of at most
// `chunkBytes` bytes, numbered in order; stored in that order, or the last chunk first when asked.
[[nodiscard]] std::vector<std::uint8_t> withIccProfile(const std::vector<std::uint8_t>& jpeg,
                                                       const std::vector<std::uint8_t>& profile,
                                                       std::size_t chunkBytes = 65519, bool lastChunkFirst = false);

}  // namespace quorvanel::test
