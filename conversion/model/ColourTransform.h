// What a bitmap's pixels go through when their colours are not sRGB: a conversion of widened rows of
// 8-bit blue-green-red, in place. The model only holds it; conversion/colour/ makes one from an
// embedded ICC profile. It is shared by every copy of a bitmap and used from several encoder threads at
// once, so an implementation keeps no state between calls.
#pragma once

#include <cstdint>
#include <span>

namespace quorvanel {

class ColourTransform {
public:
    virtual ~ColourTransform() = default;
    // Converts `bgr` (3 bytes a pixel) to sRGB in place. Safe to call from several threads at once.
    virtual void toSrgb(std::span<std::uint8_t> bgr) const noexcept = 0;

protected:
    ColourTransform() = default;
    ColourTransform(const ColourTransform&) = default;
    ColourTransform& operator=(const ColourTransform&) = default;
};

}  // namespace quorvanel
