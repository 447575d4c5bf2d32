// A raster in the form its file stored it: palette indices of 1, 2, 4 or 8 bits, 16 or 32-bit pixels
// with colour masks (an alpha mask among them), 24-bit blue-green-red, or 64-bit linear
// blue-green-red-alpha, in rows padded to whole 32-bit words, top-down or bottom-up. Nothing is widened
// to 24 bits up front; RowExpander does that a row at a time when the pixels are needed, converting
// colours through the bitmap's colour transform (when its file carried a profile) and flattening an
// alpha channel onto the bitmap's background.
//
// The rows are not held by the bitmap: it reads them on demand from where they are stored
// (StoredRows), the source file kept open for an uncompressed picture, so holding a bitmap costs next
// to nothing. The stored rows are immutable and shared: copying a TBitmap is cheap and every copy is,
// as far as anyone can tell, its own picture. Rows that the file did not hold in full read as zeros
// beyond the bytes present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "conversion/model/ByteSource.h"
#include "conversion/model/CarriedMetadata.h"
#include "conversion/model/ColourTransform.h"
#include "conversion/model/StoredRows.h"
#include "conversion/model/TGraphic.h"

namespace quorvanel {

enum class PixelFormat : std::uint8_t {
    Indexed1,  // 8 pixels a byte, most significant bit first
    Indexed2,  // 4 pixels a byte, most significant bits first
    Indexed4,  // 2 pixels a byte, high nibble first
    Indexed8,
    Masked16,      // little-endian 16-bit pixels, channels picked by masks
    Masked32,      // little-endian 32-bit pixels, channels picked by masks
    Bgr24,         // blue, green, red
    Bgra64Linear,  // four little-endian signed 16-bit channels, blue, green, red, alpha: fixed point
                   // with 13 fraction bits, colours in linear light
};

// The bits one pixel of `format` takes in a stored row.
[[nodiscard]] constexpr unsigned bitsPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Indexed1:
        return 1;
    case PixelFormat::Indexed2:
        return 2;
    case PixelFormat::Indexed4:
        return 4;
    case PixelFormat::Indexed8:
        return 8;
    case PixelFormat::Masked16:
        return 16;
    case PixelFormat::Bgr24:
        return 24;
    case PixelFormat::Masked32:
        return 32;
    case PixelFormat::Bgra64Linear:
        return 64;
    }
    return 0;
}

// 1.0 in the s2.13 fixed point of Bgra64Linear channels.
inline constexpr std::int32_t linearOne = 8192;

struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;

    bool operator==(const PaletteEntry&) const = default;
};

// A colour of 8-bit channels, such as the background that transparent pixels are flattened onto. Its
// fields run blue, green, red as the file stores them: build one with rgb(), never Colour{r, g, b}.
using Colour = PaletteEntry;
inline constexpr Colour rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return {.blue = blue, .green = green, .red = red};
}
inline constexpr Colour white = rgb(255, 255, 255);

// One colour channel of a 16 or 32-bit pixel: the bits of `mask`, a contiguous run `bits` wide
// starting at bit `shift`. A zero-width channel always reads 0.
struct ChannelMask {
    std::uint32_t mask = 0;
    std::uint8_t shift = 0;
    std::uint8_t bits = 0;

    bool operator==(const ChannelMask&) const = default;
};

struct BitmapLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::Bgr24;
    bool topDown = false;
    std::size_t stride = 0;  // bytes per stored row, padding included
    // Indexed formats: all 256 entries; those the file's table did not define are black.
    std::array<PaletteEntry, 256> palette{};
    // Masked formats: red, green, blue, and alpha (zero width when the pixels carry none).
    ChannelMask red;
    ChannelMask green;
    ChannelMask blue;
    ChannelMask alpha;
    // Bgra64Linear: whether the fourth channel is used as alpha (false when the file left it all 0).
    bool linearAlpha = false;
    // The resolution the file gives (biXPelsPerMeter, biYPelsPerMeter); 0 when it gives none.
    std::uint32_t xPelsPerMeter = 0;
    std::uint32_t yPelsPerMeter = 0;
};

// The layout of a top-down picture of unpadded blue-green-red rows, as the JPEG decoder makes them.
[[nodiscard]] inline BitmapLayout topDownBgr24(std::uint32_t width, std::uint32_t height)
{
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.format = PixelFormat::Bgr24;
    layout.topDown = true;
    layout.stride = std::size_t{width} * 3;
    return layout;
}

class TBitmap final : public TGraphic {
public:
    TBitmap();  // the empty bitmap: 0 × 0

    // The rows are `rows`, of the layout's height, stride and order.
    TBitmap(const BitmapLayout& layout, std::shared_ptr<const StoredRows> rows);
    // The rows are stored at layout.stride from `offset` in `source`, which has `available` bytes of
    // them. The caller has checked that layout.stride × layout.height does not overflow.
    TBitmap(const BitmapLayout& layout, std::shared_ptr<const ByteSource> source, std::uint64_t offset,
            std::uint64_t available);

    [[nodiscard]] std::uint32_t Width() const override { return layout_.width; }
    [[nodiscard]] std::uint32_t Height() const override { return layout_.height; }
    [[nodiscard]] bool Empty() const { return layout_.width == 0 || layout_.height == 0; }
    [[nodiscard]] const BitmapLayout& layout() const { return layout_; }

    // A reader of the stored rows, meant for rows `firstRow` up to `endRow` counted from the top (see
    // StoredRows::reader); it must not outlive this bitmap's rows, which every copy shares. Throws
    // EOutOfMemory.
    [[nodiscard]] std::unique_ptr<StoredRowReader> rowReader(std::uint32_t firstRow, std::uint32_t endRow) const;
    [[nodiscard]] std::unique_ptr<StoredRowReader> rowReader() const { return rowReader(0, layout_.height); }

    // Whether the rows come from a decoder that runs from the top (StoredRows::sequential).
    [[nodiscard]] bool rowsSequential() const { return rows_->sequential(); }

    // Whether widening a row flattens an alpha channel.
    [[nodiscard]] bool hasAlpha() const;

    // The colour transparent pixels are flattened onto: white unless set.
    [[nodiscard]] Colour background() const { return background_; }
    void setBackground(Colour background) { background_ = background; }

    // The conversion of the pixels' colours to sRGB, or null when they are sRGB already.
    [[nodiscard]] const std::shared_ptr<const ColourTransform>& colourTransform() const { return colourTransform_; }
    void setColourTransform(std::shared_ptr<const ColourTransform> transform)
    {
        colourTransform_ = std::move(transform);
    }

    // What its file says beyond the pixels that a JPEG written from it keeps (a JPEG source's EXIF, XMP
    // and comments), or null for nothing.
    [[nodiscard]] const std::shared_ptr<const CarriedMetadata>& carriedMetadata() const { return carriedMetadata_; }
    void setCarriedMetadata(std::shared_ptr<const CarriedMetadata> metadata) { carriedMetadata_ = std::move(metadata); }

private:
    BitmapLayout layout_;
    std::shared_ptr<const StoredRows> rows_;
    Colour background_ = white;
    std::shared_ptr<const ColourTransform> colourTransform_;
    std::shared_ptr<const CarriedMetadata> carriedMetadata_;
};

}  // namespace quorvanel
