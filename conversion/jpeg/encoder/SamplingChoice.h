// --sample=auto: the chroma's sampling chosen for the picture before it is encoded. Sampling the chroma
// at half resolution each way (2x2) loses the colour that changes within two pixels: nothing a photo's
// look depends on, but the edges of coloured text, thin coloured lines and saturated edges, which come
// out smeared. So the measurement is what 2x2 would lose: over every 2 × 2 group of pixels, how far each
// pixel's Cb and Cr lie from the group's mean (the chroma 2x2 keeps), as a mean square per pixel. That
// loss is weighed against what the quality's quantisation loses anyway: where it is small beside the
// step of the chroma's quantisation table, 2x2 costs nothing visible and saves a third of the blocks;
// where it is large, the colour detail survives quantisation at full resolution and 1x1 keeps it for
// fewer bytes than any quality at 2x2 that looks as good.
//
// The measurement reads every row once from the top through one reader (two rows held, integers summed
// in one order): its result, and the file's bytes, do not depend on the number of threads. It measures
// some four million pixels, every pair of rows of a smaller picture and evenly spread pairs of a larger
// one; a JPEG source's rows are decoded once more for it.
#pragma once

#include <cstdint>

#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/model/Failure.h"
#include "conversion/model/JpegSettings.h"

namespace quorvanel {

// What 2x2 sampling loses of a picture's colour: the mean over its whole 2 × 2 groups of pixels of
// (Cb - group mean)² + (Cr - group mean)², in units of 1/256 (JFIF's Cb and Cr, on 0..255).
struct ChromaDetail {
    std::uint64_t lossPer256 = 0;
};

// Reads the picture's rows and measures them. A row that cannot be had: the reader's failure (a read
// error for a stop asked for). Never throws.
[[nodiscard]] Failure measureChromaDetail(const ScanlineSource& picture, ChromaDetail& detail) noexcept;

// Whether a picture with `detail` is better encoded at `quality` with its chroma at full resolution.
[[nodiscard]] bool chromaAtFullResolution(const ChromaDetail& detail, std::uint8_t quality) noexcept;

// `settings` with the sampling chosen for the picture when settings.chooseSampling asks for it (2x2 or
// 1x1, and chooseSampling cleared); as they are otherwise, and for a grey file without reading a row.
[[nodiscard]] Failure chooseSampling(const ScanlineSource& picture, JpegSettings& settings) noexcept;

}  // namespace quorvanel
