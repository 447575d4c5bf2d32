// A JPEG source's EXIF data made fit to travel with its converted pixels: the orientation says upright
// (the pixels were turned as it said when the source loaded) and the embedded thumbnail is gone (the
// second directory, IFD1, with its values and the JPEG thumbnail it points at), every offset that is
// kept still pointing where it did. Nothing else moves, so maker notes with offsets of their own stay
// readable.
//
// The data is hostile until checked: every offset and count is bounds-checked before it is followed,
// only the first directory and the EXIF, GPS and interoperability directories it leads to are walked
// (a fixed depth, so no loop of offsets can trap the walk), and data that cannot be rewritten without
// doubt is dropped rather than copied as it came: no EXIF then.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvanel {

// The size of the picture as it is shown, and written.
struct ShownSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The TIFF data of an EXIF segment (what follows "Exif\0\0") rewritten: every orientation tag (274) of
// the directories walked made a SHORT of 1, the EXIF directory's picture size (PixelXDimension and
// PixelYDimension, where given) made LONGs of `shown` (a source turned a quarter exchanges them), the
// first directory's link to the next made 0, and the
// thumbnail directory's bytes and those it points at cut off where nothing kept follows them (as
// cameras lay them out), zeroed otherwise. Empty when the data has no valid TIFF header or first
// directory, or when the thumbnail's bytes overlap what is kept. Throws std::bad_alloc.
[[nodiscard]] std::vector<std::uint8_t> uprightExifWithoutThumbnail(std::span<const std::uint8_t> tiff,
                                                                    const ShownSize& shown);

}  // namespace quorvanel
