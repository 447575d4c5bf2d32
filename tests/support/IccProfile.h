// ICC profiles for fixtures, made with LittleCMS, and the pixels LittleCMS gives for them.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvanel::test {

// LittleCMS's own sRGB profile.
[[nodiscard]] std::vector<std::uint8_t> srgbProfile();

// A matrix-shaper RGB profile with the sRGB curve and white point but the red and green primaries
// swapped: its pure red is sRGB's pure green.
[[nodiscard]] std::vector<std::uint8_t> swappedRedGreenProfile();

// A version 4 RGB profile whose only conversion, its DToB0 tag of multi-process elements, lists one
// float CLUT of `gridPoints`³ entries `stages` times: every entry of the element table points at the
// same element, so the file holds the CLUT once and LittleCMS makes a copy for each entry. The CLUT is
// the identity, whose output taken as XYZ moves every colour.
[[nodiscard]] std::vector<std::uint8_t> repeatedClutProfile(int stages, int gridPoints);

// The same with `elements` entries that all point at one identity matrix element of 60 bytes: 8 bytes
// an element, so that a profile under 1 MiB lists some 120,000 of them.
[[nodiscard]] std::vector<std::uint8_t> repeatedMatrixProfile(int elements);

// A version 2 RGB profile whose AToB0 tag (a 16-bit 'mft2' table) claims a CLUT of 255³ points of 15
// channels, some 500 MB, and ends before its entries: LittleCMS allocates and zeroes the table, then
// finds nothing to fill it with.
[[nodiscard]] std::vector<std::uint8_t> claimedClutProfile();

// `rgb` (red, green, blue, 8 bits) converted from `profile` to sRGB, perceptual intent.
[[nodiscard]] std::vector<std::uint8_t> toSrgb(const std::vector<std::uint8_t>& profile, std::vector<std::uint8_t> rgb);

}  // namespace quorvanel::test
