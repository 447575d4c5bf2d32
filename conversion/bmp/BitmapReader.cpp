// Reads a BMP file in two steps: readBitmapFormat takes the headers (BitmapHeaders), the masks and the
// colour table, from the file's first 64 KiB, to a layout, and finds the pixel data and any embedded
// colour profile; readBitmapPixels then points the bitmap at the stored rows, which it reads from the
// open file when they are asked for, or reads and decodes run-length (RLE8, RLE4, RLE24) and Huffman 1D
// data into a raster. Nothing is widened to 24 bits here (RowExpander does that a row at a time), and no
// other file format is decoded: the embedded JPEG and PNG streams and the colour profile are handed on.
//
// What the reader refuses, and what it tolerates (each row is a test in BitmapReaderTest.cpp):
//
//   | input                                                   | outcome                               |
//   |---------------------------------------------------------|---------------------------------------|
//   | 0-byte file; width or height 0 (table and masks read)   | the empty bitmap                      |
//   | file ending inside a header, its masks or colour table  | refused: "Stream read error"          |
//   | headers, masks or colour table past the first 64 KiB    | refused: not valid                    |
//   | signature not "BM" (nor "BA" whose first entry is "BM") | refused: "Bitmap image is not valid"  |
//   | .dib without a file header (packed DIB)                 | read                                  |
//   | info header size 0-11, 13-15                            | refused: not valid                    |
//   | info header size 16-64 (OS/2 2.x), any size above       | read; fields past the size are 0      |
//   | planes not 1; width < 0; height -2^31                   | refused: not valid                    |
//   | bit count not 1, 2, 4, 8, 16, 24, 32 or 64              | refused: not valid (any with JPEG/PNG)|
//   | compression that does not fit the bit count or header   | refused: not valid                    |
//   | compressed picture stored top-down (negative height)    | refused: not valid                    |
//   | mask (colour or alpha) whose bits are not contiguous    | refused: not valid                    |
//   | colour table of more than 256 entries                   | the first 256 used                    |
//   | core header, table shorter than 2^bits (by bfOffBits)   | the table as bfOffBits bounds it      |
//   | index beyond the table                                  | black                                 |
//   | bfOffBits inside the table, 0, or past the file's end   | ignored: pixels follow the table      |
//   | uncompressed pixels short of the last row's pixels      | refused: "Stream read error"          |
//   | file that shrinks while its rows are read               | refused: "Stream read error"          |
//   | only the last stored row's padding missing              | read                                  |
//   | RLE or Huffman data that is damaged or ends early       | decoding stops; the rest is index 0   |
//   | RLE or Huffman picture larger than its data justifies   | refused: not valid                    |
//   | alpha mask present but every alpha 0                    | opaque                                |
//   | 32-bit BI_RGB with a 40-byte header                     | no alpha, whatever the fourth byte    |
//   | embedded profile out of the file's bounds; linked one   | ignored: the pixels are kept          |
//   | JPEG or PNG stream of another size than the header's    | refused: not valid (BitmapFile.cpp)   |
#include "conversion/bmp/BitmapReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

#include "conversion/bmp/AlphaChannel.h"
#include "conversion/bmp/HuffmanDecoder.h"
#include "conversion/bmp/LittleEndianReader.h"
#include "conversion/bmp/RleDecoder.h"
#include "conversion/model/DecodingLimits.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

constexpr std::size_t paletteCapacity = 256;

// Coded pictures far larger than their data (decompression bombs) are refused before they are decoded
// (DecodingLimits.h). RLE skips whole rows with two bytes, so a file of a few bytes can claim billions
// of pixels, which would take minutes and gigabytes to encode. The guard counts what decoding and
// encoding the picture will hold: the decoded raster's bytes or its pixels, whichever is more (RLE24 has
// three bytes a pixel, a one-pixel row four bytes of stride; Huffman 1D's raster is a bit a pixel, but
// every pixel is encoded), plus what the encoder holds for the whole picture (a progressive JPEG's
// coefficients). This bounds the raster the decoder allocates to 128 times the data, plus the floor.
// Uncompressed pictures need no guard: their file holds every pixel.

// What each bit count means: one row per count the BMP format defines.
struct BitCountForm {
    std::uint16_t biBitCount;
    PixelFormat format;
    bool indexed;                        // pixels are colour-table indices
    bool masked;                         // pixels are picked apart by channel masks
    std::array<std::uint32_t, 3> masks;  // red, green, blue when the file gives none (masked counts)
};

constexpr BitCountForm bitCountForms[] = {
    {1, PixelFormat::Indexed1, true, false, {}},
    {2, PixelFormat::Indexed2, true, false, {}},
    {4, PixelFormat::Indexed4, true, false, {}},
    {8, PixelFormat::Indexed8, true, false, {}},
    {16, PixelFormat::Masked16, false, true, {0x7C00, 0x03E0, 0x001F}},  // 5-5-5
    {24, PixelFormat::Bgr24, false, false, {}},
    {32, PixelFormat::Masked32, false, true, {0xFF0000, 0xFF00, 0xFF}},  // 8-8-8
    {64, PixelFormat::Bgra64Linear, false, false, {}},
};

// The row for `biBitCount`, or null for a count the format does not define (which only an embedded JPEG
// or PNG stream may carry: the stream says what its pixels are).
const BitCountForm* bitCountForm(std::uint16_t biBitCount)
{
    const auto* form = std::ranges::find(bitCountForms, biBitCount, &BitCountForm::biBitCount);
    return form == std::end(bitCountForms) ? nullptr : form;
}

bool masked(std::uint16_t biBitCount)
{
    const BitCountForm* form = bitCountForm(biBitCount);
    return form != nullptr && form->masked;
}

// What each coding is decoded by and into: one row per coding.
using CodedPixelDecoder = DecodedRaster (*)(std::span<const std::uint8_t> data, std::uint32_t width,
                                            std::uint32_t height, ConversionProgress* progress);

struct CodingForm {
    PixelCoding coding;
    CodedPixelDecoder decode;   // null: the rows are stored as they are, or the data is a whole stream
    PixelFormat decodedFormat;  // the raster's layout
    bool embedded;              // a whole JPEG or PNG stream, decoded above this reader (BitmapFile.h)
};

constexpr CodingForm codingForms[] = {
    {PixelCoding::Stored, nullptr, PixelFormat::Bgr24, false},
    {PixelCoding::Rle8,
     [](auto data, auto width, auto height, auto progress) {
         return decodeRle(data, RleFormat::Rle8, width, height, progress);
     },
     PixelFormat::Indexed8, false},
    {PixelCoding::Rle4,
     [](auto data, auto width, auto height, auto progress) {
         return decodeRle(data, RleFormat::Rle4, width, height, progress);
     },
     PixelFormat::Indexed8, false},
    {PixelCoding::Rle24,
     [](auto data, auto width, auto height, auto progress) {
         return decodeRle(data, RleFormat::Rle24, width, height, progress);
     },
     PixelFormat::Bgr24, false},
    {PixelCoding::Huffman1D, decodeHuffman1D, PixelFormat::Indexed1, false},
    {PixelCoding::Jpeg, nullptr, PixelFormat::Bgr24, true},
    {PixelCoding::Png, nullptr, PixelFormat::Bgr24, true},
};

const CodingForm& codingForm(PixelCoding coding)
{
    return *std::ranges::find(codingForms, coding, &CodingForm::coding);
}

// Which coding a compression value means, for which bit counts and header families; the first row that
// fits is taken, and none fitting means the file is not valid.
enum class Family : std::uint8_t { Any, Os2, Windows };

struct CodingChoice {
    std::uint32_t biCompression;
    bool (*fitsBits)(std::uint16_t biBitCount);
    Family family;
    PixelCoding coding;
};

constexpr bool anyBits(std::uint16_t)
{
    return true;
}

constexpr CodingChoice codingChoices[] = {
    {BI_RGB, [](std::uint16_t bits) { return bitCountForm(bits) != nullptr; }, Family::Any, PixelCoding::Stored},
    {BI_RLE8, [](std::uint16_t bits) { return bits == 8; }, Family::Any, PixelCoding::Rle8},
    {BI_RLE4, [](std::uint16_t bits) { return bits == 4; }, Family::Any, PixelCoding::Rle4},
    // OS/2 2.x reuses 3 for Huffman 1D and 4 for RLE24.
    {BI_BITFIELDS, [](std::uint16_t bits) { return bits == 1; }, Family::Os2, PixelCoding::Huffman1D},
    // Masks are taken after any header too small to hold them, the 64-byte OS/2 one included.
    {BI_BITFIELDS, masked, Family::Any, PixelCoding::Stored},
    {BI_JPEG, [](std::uint16_t bits) { return bits == 24; }, Family::Os2, PixelCoding::Rle24},
    {BI_JPEG, anyBits, Family::Windows, PixelCoding::Jpeg},
    {BI_PNG, anyBits, Family::Windows, PixelCoding::Png},
    {BI_ALPHABITFIELDS, masked, Family::Windows, PixelCoding::Stored},
};

bool inFamily(HeaderFamily family, Family wanted)
{
    switch (wanted) {
    case Family::Os2:
        return family == HeaderFamily::Os2 || family == HeaderFamily::Os2OrWindows;
    case Family::Windows:
        return family == HeaderFamily::Windows || family == HeaderFamily::Os2OrWindows;
    case Family::Any:
        break;
    }
    return true;
}

// What the compression field means for this header and bit count; throws when it means nothing.
PixelCoding pixelCoding(const BitmapHeaders& headers)
{
    for (const CodingChoice& choice : codingChoices) {
        if (choice.biCompression == headers.biCompression && choice.fitsBits(headers.biBitCount) &&
            inFamily(headers.family, choice.family))
            return choice.coding;
    }
    throw EInvalidGraphic::invalidBitmap();
}

void checkHeader(const BitmapHeaders& headers, PixelCoding coding)
{
    if (headers.biPlanes != 1 || headers.biWidth < 0 || headers.biHeight == std::numeric_limits<std::int32_t>::min() ||
        (coding != PixelCoding::Stored && headers.biHeight < 0))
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

// Masks of 16 and 32-bit pictures: the file's for BI_BITFIELDS and BI_ALPHABITFIELDS (those the header
// has no room for follow it), the fixed 5-5-5 or 8-8-8 ones otherwise. The alpha mask is the header's
// whatever the compression, as the V4 and V5 headers define it.
void readMasks(LittleEndianReader& file, const BitmapHeaders& headers, BitmapLayout& layout)
{
    std::array<std::uint32_t, 4> masks = headers.headerMasks;
    const unsigned fileMasks = headers.biCompression == BI_ALPHABITFIELDS ? 4
                               : headers.biCompression == BI_BITFIELDS    ? 3
                                                                          : 0;
    for (unsigned i = headers.masksInHeader; i < fileMasks; ++i)
        masks[i] = file.u32();
    if (fileMasks == 0) {
        const std::array<std::uint32_t, 3>& fixed = bitCountForm(headers.biBitCount)->masks;  // a masked count
        std::copy(fixed.begin(), fixed.end(), masks.begin());
    }
    layout.red = channelMask(masks[0]);
    layout.green = channelMask(masks[1]);
    layout.blue = channelMask(masks[2]);
    layout.alpha = channelMask(masks[3]);
}

// The number of colour-table entries. An OS/2 1.x (core) file may hold fewer than 2^bits entries, which
// only its pixel offset tells: the table then ends where the pixels start.
std::uint64_t colourTableEntries(const BitmapHeaders& headers, bool indexed, std::size_t tableStart)
{
    std::uint64_t entries = headers.biClrUsed;
    if (entries == 0 && indexed)
        entries = std::uint64_t{1} << headers.biBitCount;
    if (headers.core() && headers.bfOffBits && *headers.bfOffBits >= tableStart)
        entries = std::min<std::uint64_t>(entries, (*headers.bfOffBits - tableStart) / 3);
    return entries;
}

// Steps past the colour table and, for indexed pictures, copies its first 256 entries into the palette.
void readColourTable(LittleEndianReader& file, const BitmapHeaders& headers, bool indexed, BitmapLayout& layout)
{
    const std::uint64_t entries = colourTableEntries(headers, indexed, file.position());
    const std::uint64_t entrySize = headers.core() ? 3 : 4;
    LittleEndianReader table = file.slice(entries * entrySize);  // at most 2^32 × 4: no overflow
    if (!indexed)
        return;
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(entries, paletteCapacity));
    for (std::size_t i = 0; i < used; ++i) {
        PaletteEntry& entry = layout.palette[i];
        entry.blue = table.u8();
        entry.green = table.u8();
        entry.red = table.u8();
        if (!headers.core())
            table.skip(1);
    }
}

// An embedded profile, when the header declares one and it lies inside the file. A linked profile names
// a file by a path that came with the input: it is never opened, and the pixels are taken as sRGB.
std::optional<FileExtent> embeddedProfile(const BitmapHeaders& headers, std::uint64_t fileSize)
{
    if (headers.bV5CSType != PROFILE_EMBEDDED || headers.bV5ProfileSize == 0)
        return std::nullopt;
    const std::uint64_t start = std::uint64_t{headers.infoHeaderStart} + headers.bV5ProfileData;
    if (start > fileSize || headers.bV5ProfileSize > fileSize - start)
        return std::nullopt;
    return FileExtent{start, headers.bV5ProfileSize};
}

// Row length of the stored (uncompressed) form and the whole pixel array. The largest claim (2^31 − 1
// rows of 64-bit pixels, 2^31 − 1 wide) stays below 2^64, but the product is checked all the same.
std::uint64_t storedStride(std::uint32_t width, std::uint16_t biBitCount)
{
    return (std::uint64_t{biBitCount} * width + 31) / 32 * 4;
}

std::uint64_t pixelArraySize(const BitmapLayout& layout, std::uint64_t stride)
{
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(stride, std::uint64_t{layout.height}, &size) ||
        size > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory();
    return size;
}

TBitmap decodedBitmap(BitmapLayout layout, PixelFormat format, DecodedRaster raster)
{
    layout.format = format;
    layout.stride = raster.stride;
    const std::size_t available = raster.pixels.size();
    return TBitmap(layout, std::make_shared<const MemorySource>(std::move(raster.pixels)), 0, available);
}

// What the guard counts for a coded picture decoded into a raster of `rasterBits` a pixel: its pixels
// or its raster's bytes, whichever is more, and `bytesBesideRaster`. Saturates rather than overflows.
std::uint64_t decodingCost(const BitmapLayout& layout, unsigned rasterBits, std::uint64_t bytesBesideRaster)
{
    const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;  // both below 2^31
    const std::uint64_t rasterBytes =
        storedStride(layout.width, static_cast<std::uint16_t>(rasterBits)) * layout.height;  // < 2^63
    std::uint64_t cost = 0;
    if (__builtin_add_overflow(std::max(pixels, rasterBytes), bytesBesideRaster, &cost))
        return std::numeric_limits<std::uint64_t>::max();
    return cost;
}

// Decodes the coded pixel data of `format`, read from `file` whole (only run-length and Huffman data).
TBitmap decodeCodedPixels(const BitmapFormat& format, const CodingForm& coding, const ByteSource& file,
                          std::uint64_t bytesBesideRaster, ConversionProgress* progress)
{
    const BitmapLayout& layout = format.layout;
    // The guard comes before the data is read.
    refuseBomb(decodingCost(layout, bitsPerPixel(coding.decodedFormat), bytesBesideRaster), format.pixels.length);
    const ByteBuffer data = readBytes(file, format.pixels.offset, format.pixels.length);
    return decodedBitmap(layout, coding.decodedFormat,
                         coding.decode(data.span(), layout.width, layout.height, progress));
}

}  // namespace

bool isEmbeddedStream(PixelCoding coding)
{
    return codingForm(coding).embedded;
}

void refuseBomb(std::uint64_t cost, std::uint64_t dataBytes)
{
    if (bmpCodedPixelsLimit.refuses(cost, dataBytes))
        throw EInvalidGraphic::invalidBitmap();
}

BitmapFormat readBitmapFormat(std::span<const std::uint8_t> head, std::uint64_t fileSize, FileFraming framing)
{
    BitmapFormat format;
    if (fileSize == 0)
        return format;
    LittleEndianReader reader(head, fileSize);

    const BitmapHeaders headers = readBitmapHeaders(reader, framing);
    format.coding = pixelCoding(headers);
    checkHeader(headers, format.coding);

    // An embedded stream says what its pixels are, whatever the bit count: it has no masks nor table.
    const BitCountForm* bits = isEmbeddedStream(format.coding) ? nullptr : bitCountForm(headers.biBitCount);
    BitmapLayout& layout = format.layout;
    layout.width = static_cast<std::uint32_t>(headers.biWidth);
    layout.height = static_cast<std::uint32_t>(std::abs(std::int64_t{headers.biHeight}));
    layout.topDown = headers.biHeight < 0;
    layout.xPelsPerMeter = headers.biXPelsPerMeter;
    layout.yPelsPerMeter = headers.biYPelsPerMeter;
    if (bits != nullptr)
        layout.format = bits->format;
    layout.linearAlpha = layout.format == PixelFormat::Bgra64Linear;

    const bool indexed = bits != nullptr && bits->indexed;
    if (bits != nullptr && bits->masked)
        readMasks(reader, headers, layout);
    readColourTable(reader, headers, indexed, layout);
    // Found empty only once its masks and table are read, as the format's order has it: an empty
    // picture cut inside them fails as any cut file does, and the holder keeps what it held.
    if (layout.width == 0 || layout.height == 0) {
        format.layout = {};
        return format;
    }

    const std::uint64_t tableEnd = reader.position();
    const std::uint64_t pixelStart = headers.bfOffBits && *headers.bfOffBits > tableEnd && *headers.bfOffBits < fileSize
                                         ? *headers.bfOffBits
                                         : tableEnd;
    std::uint64_t length = fileSize - pixelStart;
    if (headers.biSizeImage != 0)
        length = std::min<std::uint64_t>(headers.biSizeImage, length);
    if (format.coding == PixelCoding::Stored) {
        const std::uint64_t stride = storedStride(layout.width, headers.biBitCount);
        pixelArraySize(layout, stride);  // throws when the picture's size cannot be represented
        layout.stride = static_cast<std::size_t>(stride);
    }
    format.pixels = {pixelStart, length};
    format.profile = embeddedProfile(headers, fileSize);
    return format;
}

BitmapFormat readBitmapFormat(const ByteSource& file, FileFraming framing)
{
    // The same head whether the file is held in memory or not, so that both give the same answer.
    const std::uint64_t size = file.size();
    const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, bitmapHeadBytes));
    if (const std::span<const std::uint8_t> resident = file.resident(); !resident.empty() || size == 0)
        return readBitmapFormat(resident.first(headSize), size, framing);
    const ByteBuffer head = readBytes(file, 0, headSize);
    return readBitmapFormat(head.span(), size, framing);
}

TBitmap readBitmapPixels(const BitmapFormat& format, std::shared_ptr<const ByteSource> file,
                         std::uint64_t bytesBesideRaster, ConversionProgress* progress)
{
    BitmapLayout layout = format.layout;
    if (layout.width == 0 || layout.height == 0)
        return TBitmap();

    const CodingForm& coding = codingForm(format.coding);
    if (coding.embedded)
        throw EInvalidGraphic::invalidBitmap();
    if (coding.decode != nullptr)
        return decodeCodedPixels(format, coding, *file, bytesBesideRaster, progress);

    // A file cut short would convert to a picture with a black band and replace a good JPEG; only the
    // padding after the last stored row's pixels may be missing, since no pixel depends on it. Decided
    // here, on the file's size: rows that cannot be read later (a file that shrank) fail the reading.
    const std::uint64_t arraySize = pixelArraySize(layout, layout.stride);
    const std::uint64_t lastRowPixelBytes = (std::uint64_t{bitsPerPixel(layout.format)} * layout.width + 7) / 8;
    if (format.pixels.length < arraySize - layout.stride + lastRowPixelBytes)
        throw EReadError();
    const std::uint64_t length = std::min(format.pixels.length, arraySize);
    TBitmap bitmap(layout, file, format.pixels.offset, length);
    if (!bitmap.hasAlpha() || !everyAlphaIsZero(bitmap))
        return bitmap;
    // Alpha declared but never filled: the picture is opaque.
    layout.alpha = {};
    layout.linearAlpha = false;
    return TBitmap(layout, std::move(file), format.pixels.offset, length);
}

std::uint64_t pixelHoldingBytes(const BitmapFormat& format)
{
    const CodingForm& coding = codingForm(format.coding);
    if (coding.decode == nullptr && !coding.embedded)
        return 0;
    const BitmapLayout& layout = format.layout;
    const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;  // both below 2^31
    std::uint64_t raster = storedStride(layout.width, static_cast<std::uint16_t>(bitsPerPixel(coding.decodedFormat))) *
                           layout.height;  // below 2^63
    const std::uint64_t embeddedBytesPerPixel = format.coding == PixelCoding::Jpeg ? 4 + 8 : 4;
    if (coding.embedded && __builtin_mul_overflow(pixels, embeddedBytesPerPixel, &raster))
        return std::numeric_limits<std::uint64_t>::max();
    std::uint64_t bytes = 0;
    if (__builtin_add_overflow(raster, format.pixels.length, &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

TBitmap readBitmap(std::shared_ptr<const ByteSource> file, FileFraming framing)
{
    if (!file)
        return TBitmap();
    const BitmapFormat format = readBitmapFormat(*file, framing);
    return readBitmapPixels(format, std::move(file));
}

}  // namespace quorvanel
