// A raster in the form its file stored it: palette indices of 1, 4 or 8 bits, 16 or 32-bit pixels with
// colour masks, or 24-bit blue-green-red, in rows padded to whole 32-bit words, top-down or bottom-up.
// Nothing is widened to 24 bits up front; RowExpander does that a row at a time when the pixels are
// needed.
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

#include "conversion/ByteSource.h"
#include "conversion/StoredRows.h"
#include "conversion/TGraphic.h"

namespace quorvanel {

enum class PixelFormat : std::uint8_t {
    Indexed1,  // 8 pixels a byte, most significant bit first
    Indexed4,  // 2 pixels a byte, high nibble first
    Indexed8,
    Masked16,  // little-endian 16-bit pixels, channels picked by masks
    Masked32,  // little-endian 32-bit pixels, channels picked by masks
    Bgr24,     // blue, green, red
};

struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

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
    // Masked formats: red, green, blue.
    ChannelMask red;
    ChannelMask green;
    ChannelMask blue;
};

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

private:
    BitmapLayout layout_;
    std::shared_ptr<const StoredRows> rows_;
};

}  // namespace quorvanel
