// Builds BMP files in memory for tests: the file header (or an OS/2 bitmap array's header before it, or
// none: a packed DIB), an info header of any size (12 gives the core header, whose colour-table entries
// are 3 bytes; the Windows headers of 52 bytes (three masks), 56 and more than 64 (four masks) hold the
// masks, every other size has them after it), colour masks, a colour table, an optional gap, the pixel
// bytes and an embedded colour profile after them. Every field can be set to any value, and
// bytes can be patched or the file cut short after building, so a hostile file is as easy to make as a
// valid one. It checks nothing and packs no pixels: tests give the stored bytes themselves. Unless told
// otherwise it writes a 1 × 1, 24-bit, uncompressed picture with a 40-byte header and no pixel bytes.
//
//     auto file = BmpBuilder().size(2, 2).bits(8).palette({0x000000, 0xFFFFFF}).rows({{0, 1}, {1, 0}}).build();
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ByteSource.h"

namespace quorvanel {

// The little-endian bytes of 16 or 32-bit values, for pixel data.
inline std::vector<std::uint8_t> le16(std::initializer_list<std::uint16_t> values)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

inline std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t v : values) {
        for (unsigned shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return bytes;
}

// A copy of `bytes` as a source held in memory, which readBitmap takes.
inline std::shared_ptr<const ByteSource> sharedBytes(std::span<const std::uint8_t> bytes)
{
    ByteBuffer buffer = ByteBuffer::uninitialised(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.data());
    return std::make_shared<const MemorySource>(std::move(buffer));
}

class BmpBuilder {
public:
    static constexpr std::uint32_t BI_RGB = 0;
    static constexpr std::uint32_t BI_RLE8 = 1;
    static constexpr std::uint32_t BI_RLE4 = 2;
    static constexpr std::uint32_t BI_BITFIELDS = 3;
    static constexpr std::uint32_t BCA_HUFFMAN1D = 3;  // OS/2
    static constexpr std::uint32_t BI_JPEG = 4;
    static constexpr std::uint32_t BCA_RLE24 = 4;  // OS/2
    static constexpr std::uint32_t BI_PNG = 5;
    static constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
    static constexpr std::uint32_t LCS_sRGB = 0x73524742;
    static constexpr std::uint32_t LCS_WINDOWS_COLOR_SPACE = 0x57696E20;
    static constexpr std::uint32_t PROFILE_LINKED = 0x4C494E4B;
    static constexpr std::uint32_t PROFILE_EMBEDDED = 0x4D424544;

    // Header bytes written at most, whatever biSize claims; a larger claim leaves the file ending inside
    // its header.
    static constexpr std::size_t maxHeaderBytes = 65536;

    // biWidth and biHeight (negative for top-down rows). The core header stores their low 16 bits.
    BmpBuilder& size(std::int32_t biWidth, std::int32_t biHeight)
    {
        biWidth_ = biWidth;
        biHeight_ = biHeight;
        return *this;
    }
    BmpBuilder& bits(std::uint16_t biBitCount) { return set(biBitCount_, biBitCount); }
    BmpBuilder& planes(std::uint16_t biPlanes) { return set(biPlanes_, biPlanes); }
    BmpBuilder& compression(std::uint32_t biCompression) { return set(biCompression_, biCompression); }
    // 12 writes the core header; any other size writes the 40-byte header's fields, cut or zero-extended.
    BmpBuilder& headerSize(std::uint32_t biSize) { return set(biSize_, biSize); }
    // Default: the length of the pixel bytes.
    BmpBuilder& sizeImage(std::uint32_t biSizeImage) { return set(biSizeImage_, std::optional(biSizeImage)); }
    // Default: the number of palette entries given.
    BmpBuilder& clrUsed(std::uint32_t biClrUsed) { return set(biClrUsed_, std::optional(biClrUsed)); }
    // Default: where the pixel bytes are written.
    BmpBuilder& offBits(std::uint32_t bfOffBits) { return set(bfOffBits_, std::optional(bfOffBits)); }
    // Default: the length of the file.
    BmpBuilder& fileSize(std::uint32_t bfSize) { return set(bfSize_, std::optional(bfSize)); }
    // biXPelsPerMeter and biYPelsPerMeter; default 2835 (72 dpi). cjpeg writes a non-zero resolution
    // into its JFIF header.
    BmpBuilder& pixelsPerMetre(std::int32_t x, std::int32_t y)
    {
        biXPelsPerMeter_ = x;
        biYPelsPerMeter_ = y;
        return *this;
    }
    BmpBuilder& signature(char first, char second)
    {
        signature_ = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
        return *this;
    }

    // Red, green and blue masks: inside the header when it has room for them (biSize 52 or more, but not
    // 64), otherwise right after it. Without a call, no masks are written.
    BmpBuilder& masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
    {
        masks_ = {red, green, blue};
        return *this;
    }
    // Red, green, blue and alpha masks, the alpha one too inside headers of 56 bytes and more.
    BmpBuilder& masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
    {
        masks_ = {red, green, blue};
        alphaMask_ = alpha;
        return *this;
    }

    // bV5CSType (written in headers of 60 bytes and more).
    BmpBuilder& colourSpace(std::uint32_t bV5CSType) { return set(colourSpace_, bV5CSType); }
    // Profile bytes written after the pixels, bV5ProfileData and bV5ProfileSize pointing at them (a
    // 124-byte header is needed to hold those); with PROFILE_LINKED they are a path.
    BmpBuilder& profile(std::vector<std::uint8_t> bytes) { return set(profile_, std::move(bytes)); }

    // An OS/2 bitmap array ("BA") header of one entry before the file header; offsets then count from
    // the array's start, as the format has them.
    BmpBuilder& bitmapArray() { return set(bitmapArray_, true); }
    // No file header: a packed DIB, as the clipboard holds it.
    BmpBuilder& packed() { return set(packed_, true); }

    // Colour-table entries as 0xRRGGBB, written as blue, green, red (and a zero byte unless the header is
    // the core one).
    BmpBuilder& palette(std::vector<std::uint32_t> rgb) { return set(palette_, std::move(rgb)); }

    // Bytes written between the colour table and the pixels.
    BmpBuilder& gap(std::vector<std::uint8_t> bytes) { return set(gap_, std::move(bytes)); }

    // The stored pixel bytes as they are.
    BmpBuilder& pixels(std::vector<std::uint8_t> bytes) { return set(pixels_, std::move(bytes)); }

    // Stored rows in file order (bottom row first unless the height is negative), each padded with zeros
    // to a multiple of 4 bytes.
    BmpBuilder& rows(const std::vector<std::vector<std::uint8_t>>& storedRows)
    {
        pixels_.clear();
        for (const auto& row : storedRows) {
            pixels_.insert(pixels_.end(), row.begin(), row.end());
            pixels_.resize(pixels_.size() + (4 - row.size() % 4) % 4, 0);
        }
        return *this;
    }

    // Overwrites bytes of the built file at `offset`, growing it with zeros when needed.
    BmpBuilder& patch(std::size_t offset, std::vector<std::uint8_t> bytes)
    {
        patches_.emplace_back(offset, std::move(bytes));
        return *this;
    }

    // Cuts the built file to `length` bytes (after patching).
    BmpBuilder& truncate(std::size_t length) { return set(truncateTo_, std::optional(length)); }

    [[nodiscard]] std::vector<std::uint8_t> build() const
    {
        const std::size_t prefix = packed_ ? 0 : bitmapArray_ ? 2 * fileHeaderSize : fileHeaderSize;
        std::vector<std::uint8_t> file(prefix, 0);
        const bool core = biSize_ == 12;
        const bool masksInHeader = biSize_ == 52 || biSize_ == 56 || biSize_ > 64;
        const bool alphaInHeader = masksInHeader && biSize_ != 52;

        std::vector<std::uint8_t> header;
        put32(header, biSize_);
        if (core) {
            put16(header, static_cast<std::uint16_t>(biWidth_));
            put16(header, static_cast<std::uint16_t>(biHeight_));
            put16(header, biPlanes_);
            put16(header, biBitCount_);
        } else {
            put32(header, static_cast<std::uint32_t>(biWidth_));
            put32(header, static_cast<std::uint32_t>(biHeight_));
            put16(header, biPlanes_);
            put16(header, biBitCount_);
            put32(header, biCompression_);
            put32(header, biSizeImage_.value_or(static_cast<std::uint32_t>(pixels_.size())));
            put32(header, static_cast<std::uint32_t>(biXPelsPerMeter_));
            put32(header, static_cast<std::uint32_t>(biYPelsPerMeter_));
            put32(header, biClrUsed_.value_or(static_cast<std::uint32_t>(palette_.size())));
            put32(header, 0);  // biClrImportant
            header.resize(std::max<std::size_t>(header.size(), 124), 0);
            if (masks_ && masksInHeader) {
                for (std::size_t i = 0; i < 3; ++i)
                    write32(header, 40 + 4 * i, (*masks_)[i]);
                if (alphaMask_ && alphaInHeader)
                    write32(header, 52, *alphaMask_);
            }
            write32(header, 56, colourSpace_);
        }
        header.resize(std::min<std::size_t>(std::max<std::uint32_t>(biSize_, 4), maxHeaderBytes), 0);
        file.insert(file.end(), header.begin(), header.end());

        if (masks_ && !masksInHeader) {
            for (const std::uint32_t mask : *masks_)
                put32(file, mask);
        }
        if (alphaMask_ && !alphaInHeader)
            put32(file, *alphaMask_);
        for (const std::uint32_t rgb : palette_) {
            file.push_back(static_cast<std::uint8_t>(rgb));
            file.push_back(static_cast<std::uint8_t>(rgb >> 8));
            file.push_back(static_cast<std::uint8_t>(rgb >> 16));
            if (!core)
                file.push_back(0);
        }
        file.insert(file.end(), gap_.begin(), gap_.end());
        const std::size_t pixelStart = file.size();
        file.insert(file.end(), pixels_.begin(), pixels_.end());
        if (!profile_.empty() && biSize_ >= 124) {
            write32(file, prefix + 112, static_cast<std::uint32_t>(file.size() - prefix));
            write32(file, prefix + 116, static_cast<std::uint32_t>(profile_.size()));
            file.insert(file.end(), profile_.begin(), profile_.end());
        }

        if (!packed_) {
            const std::size_t at = prefix - fileHeaderSize;
            file[at] = signature_[0];
            file[at + 1] = signature_[1];
            write32(file, at + 2, bfSize_.value_or(static_cast<std::uint32_t>(file.size())));
            write32(file, at + 10, bfOffBits_.value_or(static_cast<std::uint32_t>(pixelStart)));
        }
        if (bitmapArray_) {
            file[0] = 'B';
            file[1] = 'A';
            write32(file, 2, static_cast<std::uint32_t>(fileHeaderSize));  // cbSize
            write32(file, 6, 0);                                           // offNext: the last entry
        }

        for (const auto& [offset, bytes] : patches_) {
            if (file.size() < offset + bytes.size())
                file.resize(offset + bytes.size(), 0);
            std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        if (truncateTo_)
            file.resize(std::min(file.size(), *truncateTo_));
        return file;
    }

    [[nodiscard]] std::shared_ptr<const ByteSource> buildShared() const { return sharedBytes(build()); }

private:
    static constexpr std::size_t fileHeaderSize = 14;

    template <typename Field, typename Value>
    BmpBuilder& set(Field& field, Value&& value)
    {
        field = std::forward<Value>(value);
        return *this;
    }

    static void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        put16(out, static_cast<std::uint16_t>(v));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }

    static void write32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
    {
        for (std::size_t i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::array<std::uint8_t, 2> signature_{'B', 'M'};
    std::optional<std::uint32_t> bfSize_;
    std::optional<std::uint32_t> bfOffBits_;
    std::uint32_t biSize_ = 40;
    std::int32_t biWidth_ = 1;
    std::int32_t biHeight_ = 1;
    std::uint16_t biPlanes_ = 1;
    std::uint16_t biBitCount_ = 24;
    std::uint32_t biCompression_ = BI_RGB;
    std::optional<std::uint32_t> biSizeImage_;
    std::int32_t biXPelsPerMeter_ = 2835;
    std::int32_t biYPelsPerMeter_ = 2835;
    std::optional<std::uint32_t> biClrUsed_;
    std::optional<std::array<std::uint32_t, 3>> masks_;
    std::optional<std::uint32_t> alphaMask_;
    std::uint32_t colourSpace_ = 0;
    std::vector<std::uint8_t> profile_;
    bool bitmapArray_ = false;
    bool packed_ = false;
    std::vector<std::uint32_t> palette_;
    std::vector<std::uint8_t> gap_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> patches_;
    std::optional<std::size_t> truncateTo_;
};

}  // namespace quorvanel
