// Alpha values are taken from the stored row as they are: the bits of the alpha mask for 16 and 32-bit
// pixels, the fourth signed 16-bit channel (clamped to 0..1 in s2.13 fixed point) for 64-bit ones. The
// blend is done in integers, so the result is exactly the rounded formula: for an n-bit alpha the
// divisor 2^n − 1 is odd and no value falls halfway.
#include "conversion/bmp/AlphaChannel.h"

#include <algorithm>
#include <cstddef>

namespace quorvanel {
namespace {

struct Alpha {
    std::uint64_t value;
    std::uint64_t maximum;
};

// Reads the little-endian value of `bytes` bytes at `at`; missing bytes read as zero.
std::uint32_t littleEndianAt(std::span<const std::uint8_t> row, std::size_t at, std::size_t bytes)
{
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < bytes && at + b < row.size(); ++b)
        value |= std::uint32_t{row[at + b]} << (8 * b);
    return value;
}

// Calls `visit(x, alpha)` for every pixel of a stored row.
template <typename Visit>
void forEachAlpha(const BitmapLayout& layout, std::span<const std::uint8_t> row, Visit visit)
{
    if (layout.format == PixelFormat::Bgra64Linear) {
        for (std::size_t x = 0; x < layout.width; ++x) {
            const auto stored =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(littleEndianAt(row, 8 * x + 6, 2)));
            visit(x, Alpha{static_cast<std::uint64_t>(std::clamp<std::int32_t>(stored, 0, linearOne)), linearOne});
        }
        return;
    }
    const std::size_t bytes = layout.format == PixelFormat::Masked16 ? 2 : 4;
    const ChannelMask& mask = layout.alpha;
    const std::uint64_t maximum = (std::uint64_t{1} << mask.bits) - 1;
    for (std::size_t x = 0; x < layout.width; ++x)
        visit(x, Alpha{(littleEndianAt(row, bytes * x, bytes) & mask.mask) >> mask.shift, maximum});
}

std::uint8_t blend(std::uint8_t colour, std::uint8_t background, const Alpha& alpha)
{
    return static_cast<std::uint8_t>(
        (colour * alpha.value + background * (alpha.maximum - alpha.value) + alpha.maximum / 2) / alpha.maximum);
}

}  // namespace

void flattenAlpha(const BitmapLayout& layout, std::span<const std::uint8_t> storedRow, Colour background,
                  std::span<std::uint8_t> bgr)
{
    forEachAlpha(layout, storedRow, [&](std::size_t x, const Alpha& alpha) {
        if (alpha.value == alpha.maximum)
            return;
        std::uint8_t* pixel = &bgr[3 * x];
        pixel[0] = blend(pixel[0], background.blue, alpha);
        pixel[1] = blend(pixel[1], background.green, alpha);
        pixel[2] = blend(pixel[2], background.red, alpha);
    });
}

bool everyAlphaIsZero(const TBitmap& bitmap)
{
    const auto rows = bitmap.rowReader();
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        std::span<const std::uint8_t> stored;
        if (!rows->row(y, stored))
            throwFailure(rows->failure());
        bool zero = true;
        forEachAlpha(bitmap.layout(), stored,
                     [&](std::size_t, const Alpha& alpha) { zero = zero && alpha.value == 0; });
        if (!zero)
            return false;
    }
    return true;
}

}  // namespace quorvanel
