// --target-size: the JPEG of a picture at the highest quality whose file fits in a number of bytes, each
// quality encoded in memory. A picture whose rows come from a decoder (a JPEG source) is decoded once for
// the whole search, so the search costs its encodings and no more.
#pragma once

#include <cstdint>
#include <optional>

#include "conversion/Conversion.h"

namespace quorvanel {

struct FittingJpeg {
    std::optional<TJPEGImage> jpeg;  // at the highest quality that fits, its bytes held; none when none fits
    std::uint64_t sizeAtLowest = 0;  // the size at quality 1, when none fits
};

// The picture's JPEG as `output` says but for the quality, encoded as `run` says: the highest whose file takes at most
// `target` bytes. The size does not always grow with the quality (on a small or flat picture it can shrink by a few
// bytes as the quality rises), so the answer is checked against the qualities above what a bisection finds: all of them
// for a picture of up to `everyQualityCheckedUpTo` pixels, the next few otherwise. Throws what encoding throws.
[[nodiscard]] FittingJpeg highestQualityWithin(TBitmap picture, OutputSettings output, const RunSettings& run,
                                               std::uint64_t target);

inline constexpr std::uint64_t everyQualityCheckedUpTo = std::uint64_t{1} << 20;
inline constexpr int qualitiesCheckedAbove = 10;

// The picture with its rows held in memory when they come from a decoder (StoredRows::sequential), read
// once, top to bottom, and counted in `progress`; the picture itself otherwise. Throws the rows' failure,
// ConversionStopped, EOutOfMemory.
[[nodiscard]] TBitmap decodedOnce(const TBitmap& picture, ConversionProgress* progress);

}  // namespace quorvanel
