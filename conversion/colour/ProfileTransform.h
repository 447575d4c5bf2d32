// Colour profiles: the conversion of a picture's colours from its embedded ICC profile to sRGB.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "conversion/model/ColourTransform.h"
#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

// The most stages a profile's conversion may have. Real profiles have a handful (curves, matrix, CLUT,
// curves); each stage costs time for every colour the transform is prepared for.
inline constexpr int profileStageLimit = 32;

// The conversion to sRGB (perceptual intent) of 8-bit RGB pixels described by `iccProfile`; null when
// they need none: the profile is sRGB (no colour moves by more than one step), is not an RGB profile, its
// structure passes the limits of ProfileStructure.h, or LittleCMS refuses it. The transform is safe to
// use from several threads at once. Throws EOutOfMemory, and ConversionStopped when `progress` asks for
// a stop before the transform is made (the stop reaches LittleCMS's work through its allocations).
[[nodiscard]] std::shared_ptr<const ColourTransform> transformToSrgb(std::span<const std::uint8_t> iccProfile,
                                                                     const ConversionProgress* progress = nullptr);

}  // namespace quorvanel
