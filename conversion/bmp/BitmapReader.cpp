// Reads a BMP file held whole in memory: the file header, the 12-byte core header or any info header of
// 40 bytes or more, colour masks, the colour table, then the pixels. Uncompressed pixels are not copied:
// the bitmap points into the file's buffer, which must hold every stored row; only the padding of the
// last stored row may be missing (it reads as zeros). RLE8 and RLE4 data is decoded into a raster of
// indices; data that ends early leaves the rest at index 0. Colour spaces, gamma, profiles and alpha
// masks are ignored; JPEG, PNG and every other compression are rejected as not valid, and so are
// run-length pictures far larger than their data can describe.
#include "conversion/bmp/BitmapReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>

#include "conversion/Exceptions.h"
#include "conversion/bmp/LittleEndianReader.h"
#include "conversion/bmp/RleDecoder.h"

namespace quorvanel {
namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

constexpr std::uint16_t bitmapSignature = 'B' | 'M' << 8;
constexpr std::size_t fileHeaderSize = 14;
constexpr std::uint32_t coreHeaderSize = 12;
constexpr std::uint32_t infoHeaderSize = 40;
// Headers from 52 bytes on hold the red, green and blue masks at bytes 40..51, except the 64-byte
// header, which has other fields there and keeps its masks after the header like the 40-byte one.
constexpr std::uint32_t masksInHeaderMinimum = 52;
constexpr std::uint32_t headerWithoutMasks = 64;
constexpr std::size_t paletteCapacity = 256;

// Guard against run-length pictures far larger than their data (decompression bombs). RLE skips whole
// rows with two bytes, so a file of a few bytes can claim billions of pixels, which would take minutes
// and gigabytes to encode. Up to this many pixels (8192 × 8192) any claim is believed: even a bomb of
// that size converts in well under a second and 100 MiB. Beyond it the data may describe at most 128
// pixels a byte: a two-byte run pair paints at most 255 pixels, so only a picture made mostly of
// skipped (end-of-line, delta) background can be larger. This also bounds the raster the decoder
// allocates to 128 times the data, plus the floor. Uncompressed pictures need no guard: their file
// holds every pixel.
constexpr std::uint64_t believedPixels = std::uint64_t{1} << 26;
constexpr std::uint64_t rlePixelsPerByte = 128;

// The fields of either header form that the reader uses, under the info header's names.
struct InfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::uint32_t biClrUsed = 0;
    bool masksInHeader = false;
    std::array<std::uint32_t, 3> headerMasks{};  // red, green, blue, when masksInHeader

    [[nodiscard]] bool core() const { return biSize == coreHeaderSize; }
};

// Returns bfOffBits, the only field used beyond the signature.
std::uint32_t readFileHeader(LittleEndianReader& file)
{
    LittleEndianReader header = file.slice(fileHeaderSize);
    const std::uint16_t bfType = header.u16();
    header.skip(8);  // bfSize, bfReserved1, bfReserved2: the buffer's size is what counts
    const std::uint32_t bfOffBits = header.u32();
    if (bfType != bitmapSignature)
        throw EInvalidGraphic::invalidBitmap();
    return bfOffBits;
}

InfoHeader readInfoHeader(LittleEndianReader& file)
{
    InfoHeader info;
    info.biSize = file.u32();
    if (info.core()) {
        // The core header's width and height are unsigned 16-bit, so its pictures are always bottom-up.
        LittleEndianReader header = file.slice(coreHeaderSize - 4);
        info.biWidth = header.u16();
        info.biHeight = header.u16();
        info.biPlanes = header.u16();
        info.biBitCount = header.u16();
        return info;
    }
    if (info.biSize < infoHeaderSize)
        throw EInvalidGraphic::invalidBitmap();

    LittleEndianReader header = file.slice(std::uint64_t{info.biSize} - 4);
    info.biWidth = header.i32();
    info.biHeight = header.i32();
    info.biPlanes = header.u16();
    info.biBitCount = header.u16();
    info.biCompression = header.u32();
    info.biSizeImage = header.u32();
    header.skip(8);  // biXPelsPerMeter, biYPelsPerMeter: the pixels are kept as stored
    info.biClrUsed = header.u32();
    header.skip(4);  // biClrImportant
    if (info.biSize >= masksInHeaderMinimum && info.biSize != headerWithoutMasks) {
        info.masksInHeader = true;
        for (auto& mask : info.headerMasks)
            mask = header.u32();
    }
    return info;
}

bool knownBitCount(std::uint16_t biBitCount)
{
    switch (biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

bool compressionFitsBitCount(std::uint32_t biCompression, std::uint16_t biBitCount)
{
    switch (biCompression) {
    case BI_RGB:
        return true;
    case BI_RLE8:
        return biBitCount == 8;
    case BI_RLE4:
        return biBitCount == 4;
    case BI_BITFIELDS:
        return biBitCount == 16 || biBitCount == 32;
    default:
        return false;
    }
}

void checkHeader(const InfoHeader& info)
{
    const bool rle = info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4;
    if (info.biPlanes != 1 || !knownBitCount(info.biBitCount) || info.biWidth < 0 ||
        info.biHeight == std::numeric_limits<std::int32_t>::min() ||
        !compressionFitsBitCount(info.biCompression, info.biBitCount) || (rle && info.biHeight < 0))
        throw EInvalidGraphic::invalidBitmap();
}

ChannelMask channelMask(std::uint32_t mask)
{
    if (mask == 0)
        return {};
    const int shift = std::countr_zero(mask);
    const std::uint32_t run = mask >> shift;
    // A contiguous run of ones plus one is a power of two (or wraps to 0 for all 32 bits).
    if ((run & (run + 1)) != 0)
        throw EInvalidGraphic::invalidBitmap();
    return {mask, static_cast<std::uint8_t>(shift), static_cast<std::uint8_t>(std::popcount(mask))};
}

// Masks of 16 and 32-bit pictures: the file's for BI_BITFIELDS, the fixed 5-5-5 or 8-8-8 ones otherwise.
void readMasks(LittleEndianReader& file, const InfoHeader& info, BitmapLayout& layout)
{
    std::array<std::uint32_t, 3> masks{};
    if (info.biCompression == BI_BITFIELDS) {
        if (info.masksInHeader) {
            masks = info.headerMasks;
        } else {
            for (auto& mask : masks)
                mask = file.u32();
        }
    } else if (info.biBitCount == 16) {
        masks = {0x7C00, 0x03E0, 0x001F};
    } else {
        masks = {0xFF0000, 0xFF00, 0xFF};
    }
    layout.red = channelMask(masks[0]);
    layout.green = channelMask(masks[1]);
    layout.blue = channelMask(masks[2]);
}

// Steps past the colour table and, for indexed pictures, copies its first 256 entries into the palette.
void readColourTable(LittleEndianReader& file, const InfoHeader& info, bool indexed, BitmapLayout& layout)
{
    std::uint64_t entries = info.biClrUsed;
    if (entries == 0 && indexed)
        entries = std::uint64_t{1} << info.biBitCount;
    const std::uint64_t entrySize = info.core() ? 3 : 4;
    LittleEndianReader table = file.slice(entries * entrySize);  // at most 2^32 × 4: no overflow
    if (!indexed)
        return;
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(entries, paletteCapacity));
    for (std::size_t i = 0; i < used; ++i) {
        PaletteEntry& entry = layout.palette[i];
        entry.blue = table.u8();
        entry.green = table.u8();
        entry.red = table.u8();
        if (!info.core())
            table.skip(1);
    }
}

PixelFormat pixelFormat(std::uint16_t biBitCount)
{
    switch (biBitCount) {
    case 1:
        return PixelFormat::Indexed1;
    case 4:
        return PixelFormat::Indexed4;
    case 8:
        return PixelFormat::Indexed8;
    case 16:
        return PixelFormat::Masked16;
    case 24:
        return PixelFormat::Bgr24;
    default:
        return PixelFormat::Masked32;
    }
}

void refuseBomb(std::uint64_t pixels, std::uint64_t justified)
{
    if (pixels > std::max(believedPixels, justified))
        throw EInvalidGraphic::invalidBitmap();
}

}  // namespace

TBitmap readBitmap(std::shared_ptr<const ByteBuffer> file)
{
    if (!file || file->size() == 0)
        return TBitmap();
    const std::span<const std::uint8_t> bytes = file->span();
    LittleEndianReader reader(bytes);

    const std::uint32_t bfOffBits = readFileHeader(reader);
    const InfoHeader info = readInfoHeader(reader);
    checkHeader(info);
    if (info.biWidth == 0 || info.biHeight == 0)
        return TBitmap();

    BitmapLayout layout;
    layout.width = static_cast<std::uint32_t>(info.biWidth);
    layout.height = static_cast<std::uint32_t>(std::abs(std::int64_t{info.biHeight}));
    layout.topDown = info.biHeight < 0;
    layout.format = pixelFormat(info.biBitCount);

    const bool indexed = info.biBitCount <= 8;
    if (info.biBitCount == 16 || info.biBitCount == 32)
        readMasks(reader, info, layout);
    readColourTable(reader, info, indexed, layout);

    const std::size_t tableEnd = reader.position();
    const std::size_t pixelStart = bfOffBits > tableEnd && bfOffBits < bytes.size() ? bfOffBits : tableEnd;

    // Row length and pixel array size as the file stores them; the largest claim (2^31 − 1 rows of
    // 32-bit pixels, 2^31 − 1 wide) stays below 2^64, but the product is checked all the same.
    const std::uint64_t fileStride = (std::uint64_t{info.biBitCount} * layout.width + 31) / 32 * 4;
    std::uint64_t pixelArraySize = 0;
    if (__builtin_mul_overflow(fileStride, std::uint64_t{layout.height}, &pixelArraySize) ||
        pixelArraySize > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory();

    std::uint64_t length = info.biSizeImage != 0 ? info.biSizeImage : pixelArraySize;
    length = std::min<std::uint64_t>(length, bytes.size() - pixelStart);

    // Both factors are below 2^31: no overflow.
    const std::uint64_t claimedPixels = std::uint64_t{layout.width} * layout.height;
    if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4) {
        refuseBomb(claimedPixels, rlePixelsPerByte * length);  // length ≤ the file's size: no overflow
        const RleFormat format = info.biCompression == BI_RLE8 ? RleFormat::Rle8 : RleFormat::Rle4;
        RleRaster raster = decodeRle(bytes.subspan(pixelStart, static_cast<std::size_t>(length)), format,
                                     layout.width, layout.height);
        layout.format = PixelFormat::Indexed8;
        layout.stride = raster.stride;
        auto pixels = std::make_shared<const ByteBuffer>(std::move(raster.pixels));
        const std::size_t available = pixels->size();
        return TBitmap(layout, std::move(pixels), 0, available);
    }

    // A file cut short would convert to a picture with a black band and replace a good JPEG; only the
    // padding after the last stored row's pixels may be missing, since no pixel depends on it.
    const std::uint64_t lastRowPixelBytes = (std::uint64_t{info.biBitCount} * layout.width + 7) / 8;
    if (length < pixelArraySize - fileStride + lastRowPixelBytes)
        throw EReadError();
    layout.stride = static_cast<std::size_t>(fileStride);
    length = std::min(length, pixelArraySize);
    return TBitmap(layout, std::move(file), pixelStart, static_cast<std::size_t>(length));
}

}  // namespace quorvanel
