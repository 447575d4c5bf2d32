// Reads a BMP file in two steps: (1) the headers, from the file's first bytes: the file header, the
// 12-byte core header or any info header of 40 bytes or more, colour masks and the colour table, which
// must all lie within the first 64 KiB; (2) the pixels. Uncompressed pixels are not read here: the
// bitmap reads its rows from the open file when they are asked for, and the file must hold every stored
// row (decided from its size now); only the padding of the last stored row may be missing (it reads as
// zeros). RLE8 and RLE4 data is read and decoded into a raster of indices; data that ends early leaves
// the rest at index 0. Colour spaces, gamma, profiles and alpha masks are ignored; JPEG, PNG and every
// other compression are rejected as not valid, and so are run-length pictures far larger than their
// data can describe.
#include "conversion/bmp/BitmapReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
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

// The file's first bytes, which hold the headers, masks and colour table of every BMP form with room to
// spare, are read for them in one go; nothing in them is looked at beyond this.
constexpr std::size_t headBytes = std::size_t{64} << 10;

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

// What the headers say about the pixel data.
struct PixelData {
    BitmapLayout layout;
    std::uint32_t biCompression = BI_RGB;
    std::uint64_t start = 0;              // where the pixel data starts in the file
    std::uint64_t length = 0;             // how long it is, cut to the file
    std::uint64_t fileStride = 0;         // bytes of a stored row, padding included
    std::uint64_t arraySize = 0;          // of every stored row
    std::uint64_t lastRowPixelBytes = 0;  // of a row without its padding
};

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

// Step one: what the bytes before the pixel data say. Returns nothing for a picture of no pixels.
std::optional<PixelData> readHeaders(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    LittleEndianReader reader(head, fileSize);
    const std::uint32_t bfOffBits = readFileHeader(reader);
    const InfoHeader info = readInfoHeader(reader);
    checkHeader(info);
    if (info.biWidth == 0 || info.biHeight == 0)
        return std::nullopt;

    PixelData data;
    data.biCompression = info.biCompression;
    BitmapLayout& layout = data.layout;
    layout.width = static_cast<std::uint32_t>(info.biWidth);
    layout.height = static_cast<std::uint32_t>(std::abs(std::int64_t{info.biHeight}));
    layout.topDown = info.biHeight < 0;
    layout.format = pixelFormat(info.biBitCount);

    const bool indexed = info.biBitCount <= 8;
    if (info.biBitCount == 16 || info.biBitCount == 32)
        readMasks(reader, info, layout);
    readColourTable(reader, info, indexed, layout);

    const std::uint64_t tableEnd = reader.position();
    data.start = bfOffBits > tableEnd && bfOffBits < fileSize ? bfOffBits : tableEnd;

    // Row length and pixel array size as the file stores them; the largest claim (2^31 − 1 rows of
    // 32-bit pixels, 2^31 − 1 wide) stays below 2^64, but the product is checked all the same.
    data.fileStride = (std::uint64_t{info.biBitCount} * layout.width + 31) / 32 * 4;
    if (__builtin_mul_overflow(data.fileStride, std::uint64_t{layout.height}, &data.arraySize) ||
        data.arraySize > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory();
    data.lastRowPixelBytes = (std::uint64_t{info.biBitCount} * layout.width + 7) / 8;

    const std::uint64_t length = info.biSizeImage != 0 ? info.biSizeImage : data.arraySize;
    data.length = std::min<std::uint64_t>(length, fileSize - data.start);
    return data;
}

// Step two for run-length data: decoded from the file into a raster of indices.
TBitmap decodeRunLengths(const ByteSource& file, PixelData data)
{
    BitmapLayout& layout = data.layout;
    // Both factors are below 2^31: no overflow.
    const std::uint64_t claimedPixels = std::uint64_t{layout.width} * layout.height;
    refuseBomb(claimedPixels, rlePixelsPerByte * data.length);  // length ≤ the file's size: no overflow

    ByteBuffer encoded = ByteBuffer::uninitialised(static_cast<std::size_t>(data.length));
    if (!file.readAt(data.start, encoded.span()))
        throw EReadError();
    const RleFormat format = data.biCompression == BI_RLE8 ? RleFormat::Rle8 : RleFormat::Rle4;
    RleRaster raster = decodeRle(encoded.span(), format, layout.width, layout.height);
    encoded = ByteBuffer();
    layout.format = PixelFormat::Indexed8;
    layout.stride = raster.stride;
    const std::size_t available = raster.pixels.size();
    return TBitmap(layout, std::make_shared<const MemorySource>(std::move(raster.pixels)), 0, available);
}

// Step two for uncompressed data: the bitmap reads its rows from the file as they are asked for.
TBitmap pointAtStoredRows(std::shared_ptr<const ByteSource> file, PixelData data)
{
    // A file cut short would convert to a picture with a black band and replace a good JPEG; only the
    // padding after the last stored row's pixels may be missing, since no pixel depends on it. Decided
    // here, on the file's size: rows that cannot be read later (a file that shrank) fail the reading.
    if (data.length < data.arraySize - data.fileStride + data.lastRowPixelBytes)
        throw EReadError();
    data.layout.stride = static_cast<std::size_t>(data.fileStride);
    return TBitmap(data.layout, std::move(file), data.start, std::min(data.length, data.arraySize));
}

}  // namespace

TBitmap readBitmap(std::shared_ptr<const ByteSource> file)
{
    if (!file || file->size() == 0)
        return TBitmap();
    ByteBuffer head = ByteBuffer::uninitialised(static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), headBytes)));
    if (!file->readAt(0, head.span()))
        throw EReadError();
    const std::optional<PixelData> data = readHeaders(head.span(), file->size());
    head = ByteBuffer();
    if (!data)
        return TBitmap();
    if (data->biCompression == BI_RLE8 || data->biCompression == BI_RLE4) {
        try {
            return decodeRunLengths(*file, *data);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    return pointAtStoredRows(std::move(file), *data);
}

}  // namespace quorvanel
