// Widens one stored row of a TBitmap to 8-bit blue-green-red. Indices go through the bitmap's 256-entry
// palette, masked pixels through a per-channel scale, 24-bit rows are copied, 64-bit linear pixels go
// through the sRGB curve. Then, only for the bitmaps that need them, the row's colours are converted to
// sRGB by the bitmap's colour transform and its alpha is flattened onto the background (AlphaChannel).
// Bytes the file did not hold read as zero, so a missing index is palette entry 0 and a missing masked
// pixel is the value 0. Nothing is kept between rows: the per-row tables are small next to a row of any
// picture worth converting.
#include "conversion/bmp/RowExpander.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "conversion/bmp/AlphaChannel.h"

namespace quorvanel {
namespace {

void putColour(std::span<std::uint8_t> bgr, std::size_t x, const PaletteEntry& colour)
{
    bgr[3 * x] = colour.blue;
    bgr[3 * x + 1] = colour.green;
    bgr[3 * x + 2] = colour.red;
}

// Rows of 1, 4 or 8-bit indices, the leftmost pixel in the most significant bits of its byte.
template <unsigned Bits>
void expandIndexed(const BitmapLayout& layout, std::span<const std::uint8_t> row, std::span<std::uint8_t> bgr)
{
    constexpr unsigned perByte = 8 / Bits;
    constexpr unsigned indexMask = (1u << Bits) - 1;
    const std::size_t width = layout.width;
    const std::size_t present = std::min(width, row.size() * perByte);
    for (std::size_t x = 0; x < present; ++x) {
        const unsigned shift = 8 - Bits * (static_cast<unsigned>(x % perByte) + 1);
        putColour(bgr, x, layout.palette[(row[x / perByte] >> shift) & indexMask]);
    }
    for (std::size_t x = present; x < width; ++x)
        putColour(bgr, x, layout.palette[0]);
}

// One channel of a masked pixel: extracts its bits and scales them to 8 bits, through a table when the
// channel has at most 8 bits (all the common layouts) and by arithmetic otherwise.
class Channel {
public:
    explicit Channel(const ChannelMask& mask) : mask_(mask)
    {
        if (mask_.bits <= 8) {
            for (std::uint32_t v = 0; v < (1u << mask_.bits); ++v)
                table_[v] = scaleChannel(v, mask_.bits);
        }
    }

    [[nodiscard]] std::uint8_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & mask_.mask) >> mask_.shift;
        return mask_.bits <= 8 ? table_[value & 0xFF] : scaleChannel(value, mask_.bits);
    }

private:
    ChannelMask mask_;
    std::array<std::uint8_t, 256> table_{};
};

// Rows of little-endian 16 or 32-bit pixels. A pixel cut short by the end of the data keeps the bytes
// present and reads the rest as zero.
template <std::size_t BytesPerPixel>
void expandMasked(const BitmapLayout& layout, std::span<const std::uint8_t> row, std::span<std::uint8_t> bgr)
{
    const Channel red(layout.red);
    const Channel green(layout.green);
    const Channel blue(layout.blue);
    for (std::size_t x = 0; x < layout.width; ++x) {
        const std::size_t at = x * BytesPerPixel;
        std::uint32_t pixel = 0;
        for (std::size_t b = 0; b < BytesPerPixel && at + b < row.size(); ++b)
            pixel |= std::uint32_t{row[at + b]} << (8 * b);
        bgr[3 * x] = blue(pixel);
        bgr[3 * x + 1] = green(pixel);
        bgr[3 * x + 2] = red(pixel);
    }
}

// The 8-bit sRGB value of each linear s2.13 channel value from 0 to 1 (0 to linearOne).
const std::array<std::uint8_t, linearOne + 1>& srgbOfLinear()
{
    static const auto table = [] {
        std::array<std::uint8_t, linearOne + 1> values{};
        for (std::size_t v = 0; v < values.size(); ++v) {
            const double linear = static_cast<double>(v) / linearOne;
            const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            values[v] = static_cast<std::uint8_t>(std::lround(255 * encoded));
        }
        return values;
    }();
    return table;
}

// Rows of 64-bit pixels: each colour channel is clamped to 0..1 and encoded with the sRGB curve. A pixel
// cut short by the end of the data reads its missing bytes as zero.
void expandBgra64Linear(const BitmapLayout& layout, std::span<const std::uint8_t> row, std::span<std::uint8_t> bgr)
{
    const auto& curve = srgbOfLinear();
    for (std::size_t x = 0; x < layout.width; ++x) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t at = 8 * x + 2 * c;
            const std::uint8_t low = at < row.size() ? row[at] : 0;
            const std::uint8_t high = at + 1 < row.size() ? row[at + 1] : 0;
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
            bgr[3 * x + c] = curve[static_cast<std::size_t>(std::clamp<std::int32_t>(value, 0, linearOne))];
        }
    }
}

void expandBgr24(const BitmapLayout& layout, std::span<const std::uint8_t> row, std::span<std::uint8_t> bgr)
{
    const std::size_t length = std::size_t{layout.width} * 3;
    const std::size_t present = std::min(length, row.size());
    std::copy_n(row.begin(), present, bgr.begin());
    std::fill(bgr.begin() + static_cast<std::ptrdiff_t>(present), bgr.begin() + static_cast<std::ptrdiff_t>(length),
              std::uint8_t{0});
}

// The pixels at `columns` of `row`, packed as a row of their own in the same format. It ends where the
// stored row's bytes end, so that each pixel reads the bytes the stored row has for it, and no others.
std::vector<std::uint8_t> gatherColumns(PixelFormat format, std::span<const std::uint8_t> row,
                                        std::span<const std::uint32_t> columns)
{
    const unsigned bits = bitsPerPixel(format);
    std::vector<std::uint8_t> packed;
    if (bits >= 8) {
        const std::size_t bytes = bits / 8;
        packed.reserve(columns.size() * bytes);
        for (const std::uint32_t column : columns)
            for (std::size_t b = 0; b < bytes; ++b) {
                const std::size_t at = column * bytes + b;
                if (at >= row.size())
                    return packed;
                packed.push_back(row[at]);
            }
        return packed;
    }
    // Several pixels a byte, the leftmost in the most significant bits; a pixel is there when its byte is.
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    packed.assign((columns.size() + perByte - 1) / perByte, 0);
    std::size_t present = 0;
    for (; present < columns.size() && columns[present] / perByte < row.size(); ++present) {
        const std::uint32_t column = columns[present];
        const unsigned index = (row[column / perByte] >> (8 - bits * (column % perByte + 1))) & mask;
        packed[present / perByte] |= static_cast<std::uint8_t>(index << (8 - bits * (present % perByte + 1)));
    }
    packed.resize((present + perByte - 1) / perByte);
    return packed;
}

void expandWithLayout(const TBitmap& bitmap, const BitmapLayout& layout, std::span<const std::uint8_t> row,
                      std::span<std::uint8_t> bgr)
{
    if (bgr.size() / 3 < layout.width)
        throw std::invalid_argument("expandRowToBgr: the output row is shorter than width × 3 bytes");
    switch (layout.format) {
    case PixelFormat::Indexed1:
        expandIndexed<1>(layout, row, bgr);
        break;
    case PixelFormat::Indexed2:
        expandIndexed<2>(layout, row, bgr);
        break;
    case PixelFormat::Indexed4:
        expandIndexed<4>(layout, row, bgr);
        break;
    case PixelFormat::Indexed8:
        expandIndexed<8>(layout, row, bgr);
        break;
    case PixelFormat::Masked16:
        expandMasked<2>(layout, row, bgr);
        break;
    case PixelFormat::Masked32:
        expandMasked<4>(layout, row, bgr);
        break;
    case PixelFormat::Bgr24:
        expandBgr24(layout, row, bgr);
        break;
    case PixelFormat::Bgra64Linear:
        expandBgra64Linear(layout, row, bgr);
        break;
    }
    // Colours are converted before flattening: the background is an sRGB colour already.
    if (const auto& transform = bitmap.colourTransform())
        transform->toSrgb(bgr.first(std::size_t{layout.width} * 3));
    if (bitmap.hasAlpha())
        flattenAlpha(layout, row, bitmap.background(), bgr);
}

}  // namespace

void expandRowToBgr(const TBitmap& bitmap, std::span<const std::uint8_t> row, std::span<std::uint8_t> bgr)
{
    expandWithLayout(bitmap, bitmap.layout(), row, bgr);
}

void expandColumnsToBgr(const TBitmap& bitmap, std::span<const std::uint8_t> stored,
                        std::span<const std::uint32_t> columns, std::span<std::uint8_t> bgr)
{
    BitmapLayout sampled = bitmap.layout();
    sampled.width = static_cast<std::uint32_t>(columns.size());
    const std::vector<std::uint8_t> packed = gatherColumns(sampled.format, stored, columns);
    expandWithLayout(bitmap, sampled, packed, bgr);
}

void expandRowToBgr(const TBitmap& bitmap, std::uint32_t rowFromTop, std::span<std::uint8_t> bgr)
{
    const auto rows = bitmap.rowReader(rowFromTop, rowFromTop + 1);
    std::span<const std::uint8_t> stored;
    if (!rows->row(rowFromTop, stored))
        throwFailure(rows->failure());
    expandRowToBgr(bitmap, stored, bgr);
}

std::uint8_t scaleChannel(std::uint32_t value, unsigned bits)
{
    if (bits == 0)
        return 0;
    const std::uint64_t maximum = (std::uint64_t{1} << std::min(bits, 32u)) - 1;
    const std::uint64_t v = std::min<std::uint64_t>(value, maximum);
    // maximum is odd, so v × 255 / maximum never falls exactly halfway: adding half rounds to nearest.
    return static_cast<std::uint8_t>((v * 255 + maximum / 2) / maximum);
}

}  // namespace quorvanel
