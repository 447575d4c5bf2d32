// What a picture's file says about it beyond its pixels that a JPEG written from it keeps: a JPEG
// source's EXIF (date taken, camera, exposure, GPS), XMP and comments. Held as they will be written: the
// EXIF already says the picture is upright (its pixels are turned when it loads) and has lost its
// thumbnail. A BMP carries none; its resolution travels in its layout instead.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvanel {

struct CarriedMetadata {
    std::vector<std::uint8_t> exif;  // TIFF data, written after "Exif\0\0" in an APP1 segment; may be empty
    std::vector<std::uint8_t> xmp;   // the XMP packet, written after its namespace in an APP1 segment
    std::vector<std::vector<std::uint8_t>> comments;  // each a COM segment, in the source's order

    [[nodiscard]] bool empty() const { return exif.empty() && xmp.empty() && comments.empty(); }
};

}  // namespace quorvanel
