// How a JPEG source's stored rows are turned to be shown upright: its EXIF orientation (the TIFF tag 274
// in its APP1 marker), which every viewer applies.
#pragma once

#include <cstdint>

namespace quorvanel {

// Values 2 to 8 are those of the tag; anything else, and no tag, is Upright.
enum class Orientation : std::uint8_t {
    Upright = 1,
    Mirrored = 2,             // left and right exchanged
    UpsideDown = 3,           // turned half a turn
    MirroredUpsideDown = 4,   // top and bottom exchanged
    Transposed = 5,           // the stored rows are the shown columns, from the left
    TurnedClockwise = 6,      // shown turned a quarter turn clockwise
    Transversed = 7,          // the stored rows are the shown columns, from the right, bottom up
    TurnedAnticlockwise = 8,  // shown turned a quarter turn anticlockwise
};

// Whether showing the picture makes its stored rows columns (width and height exchanged).
[[nodiscard]] constexpr bool exchangesSides(Orientation orientation)
{
    return static_cast<int>(orientation) >= static_cast<int>(Orientation::Transposed);
}

// Whether the shown rows come in the order the stored rows are decoded, each as it is or mirrored.
[[nodiscard]] constexpr bool keepsRowOrder(Orientation orientation)
{
    return orientation == Orientation::Upright || orientation == Orientation::Mirrored;
}

}  // namespace quorvanel
