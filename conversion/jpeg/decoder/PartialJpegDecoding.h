// A JPEG decoded for looking at rather than converting: the whole picture reduced by the library's own
// scaling (a picture far larger than the screen costs the decoder a fraction of its pixels), or one area
// at full size with the rows above it skipped and the columns beside it cropped (the part of a huge
// picture a view shows at 100 %). Nothing else of the picture is held. Meant for files this program
// encoded: unlike a source's decoding, the picture's size is not weighed against the file's.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/Failure.h"

namespace quorvanel {

struct JpegArea {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct DecodedArea {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteBuffer bgr;  // rows top-down, width × 3 bytes each, blue first
};

// Decodes the whole picture at the smallest of the library's scales (1/8, 2/8 ... 8/8) that still gives
// at least `atLeastWidth` × `atLeastHeight` pixels (the picture's own size when it is not larger). A stop
// asked for in `progress` ends decoding between rows as a failure, which the caller tells apart by
// asking `progress`. A CMYK file is refused, as the library does (it cannot make colour of it).
[[nodiscard]] Failure decodeJpegReduced(std::span<const std::uint8_t> file, std::uint32_t atLeastWidth,
                                        std::uint32_t atLeastHeight, DecodedArea& out,
                                        const ConversionProgress* progress = nullptr) noexcept;

// Decodes `area` of the picture at full size, `area` limited to the picture; `out` holds exactly it.
[[nodiscard]] Failure decodeJpegArea(std::span<const std::uint8_t> file, JpegArea area, DecodedArea& out,
                                     const ConversionProgress* progress = nullptr) noexcept;

// The scale, in eighths, decodeJpegReduced picks for a picture of `width` × `height`.
[[nodiscard]] unsigned reducedJpegEighths(std::uint32_t width, std::uint32_t height, std::uint32_t atLeastWidth,
                                          std::uint32_t atLeastHeight) noexcept;

}  // namespace quorvanel
