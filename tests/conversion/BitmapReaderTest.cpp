// readBitmap and expandRowToBgr over files made with BmpBuilder: each rejection with its exact message
// at the point where it starts, and the exact pixels of each accepted form, including the damaged ones
// that still read (a last row without its padding, stray offsets, hostile RLE). The shared picture suite is in
// BmpSuiteTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "conversion/bmp/BitmapReader.h"
#include "conversion/bmp/RowExpander.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/Pictures.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBB, top row first

constexpr auto BI_RGB = BmpBuilder::BI_RGB;
constexpr auto BI_RLE8 = BmpBuilder::BI_RLE8;
constexpr auto BI_RLE4 = BmpBuilder::BI_RLE4;
constexpr auto BI_BITFIELDS = BmpBuilder::BI_BITFIELDS;
constexpr auto BI_ALPHABITFIELDS = BmpBuilder::BI_ALPHABITFIELDS;
constexpr auto BCA_HUFFMAN1D = BmpBuilder::BCA_HUFFMAN1D;
constexpr auto BCA_RLE24 = BmpBuilder::BCA_RLE24;

// The message for bytes that the file should have and does not; the one below is for values that
// are there and are refused. Which of the two appears shows which check came first.
const std::string readError = "Stream read error";
const std::string notValid = "Bitmap image is not valid";

Pixels pixelsOf(const TBitmap& bitmap)
{
    const Bytes rgb = test::rgbOf(bitmap);
    Pixels packed;
    // The bound is written as i + 2 < size because size() - 2 would wrap to a huge number for an
    // empty picture. The bytes 0x11, 0x22, 0x33 pack to 0x112233.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        packed.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return packed;
}

// Pixels as hex, rows separated, so that a failure shows where the pictures differ.
std::string hex(const Pixels& pixels, std::uint32_t width)
{
    std::string text;
    // Six digits and the terminator take 7 bytes. That holds while the values stay within
    // 0xFFFFFF, as pixelsOf makes them.
    char buffer[8];
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The test of the width keeps i % width from dividing by zero when an empty picture was
        // expected and pixels came out all the same.
        if (i != 0)
            text += width != 0 && i % width == 0 ? " | " : " ";
        std::snprintf(buffer, sizeof buffer, "%06x", pixels[i]);
        text += buffer;
    }
    return text;
}

// Turns a read into text, so that refusals and successes can be compared alike. It catches only
// the program's Exception; another type leaves the function and fails the test. The pixel rows
// themselves are not read here.
std::string failureOf(const Bytes& file)
{
    try {
        (void)readBitmap(sharedBytes(file));
    } catch (const Exception& e) {
        return e.what();
    }
    // The brackets keep this apart from the two messages. SizeClaimGuard compares against the same
    // words, so the two have to change together.
    return "(read without error)";
}

// A valid 2 × 1 picture of 1-bit indices: the base that most rejections damage.
BmpBuilder onebit()
{
    // 0x40 has the bits 01 at the top, so the pixels are index 0 and index 1, black and white. The
    // file takes 14 + 40 + 8 + 4 = 66 bytes, and the truncations count from its start.
    return BmpBuilder().size(2, 1).bits(1).palette({0x000000, 0xFFFFFF}).rows({{0x40}});
}

// A 2 × 1 picture of 5-6-5 pixels with its masks.
BmpBuilder bitfields565()
{
    // No pixels are set here; the callers add their own. After a 40-byte header the three masks
    // take 12 bytes, so truncating to 14 + 40 + 11 leaves the last one a byte short.
    return BmpBuilder().size(2, 1).bits(16).compression(BI_BITFIELDS).masks(0xF800, 0x07E0, 0x001F);
}

// Indexed pictures with a distinctive entry 0, so that "index 0" and "black" can be told apart.
constexpr std::uint32_t c0 = 0x112233;
constexpr std::uint32_t c1 = 0xFF0000;
constexpr std::uint32_t c2 = 0x00FF00;
constexpr std::uint32_t c3 = 0x0000FF;
constexpr std::uint32_t c4 = 0xABCDEF;
constexpr std::uint32_t c5 = 0x808080;
constexpr std::uint32_t c7 = 0x707070;

std::vector<std::uint32_t> palette16()
{
    // The sixteen entries are all different, so a pixel taken from the wrong index cannot pass by
    // chance. Entries 8 to 14 are near black but not equal to it.
    return {c0, c1, c2, c3, c4, c5, 0x606060, c7, 8, 9, 10, 11, 12, 13, 14, 0xFEDCBA};
}

std::vector<std::uint32_t> grey256()
{
    std::vector<std::uint32_t> entries;
    for (std::uint32_t i = 0; i < 256; ++i)
        entries.push_back(i * 0x010101);
    return entries;
}

// An RLE8 picture of 4 × 3, bottom-up, with the given encoded data.
Bytes rle8(Bytes encoded)
{
    // The first coded row is the bottom one. In 3 1 1 2 0 0, three pixels of index 1 and one of
    // index 2 fill it and 0 0 ends it. A delta such as 0 2 2 1 moves two right and one up, and the
    // pixels it skips stay at index 0, which shows as c0 and not as black.
    return BmpBuilder().size(4, 3).bits(8).compression(BI_RLE8).palette(palette16()).pixels(std::move(encoded)).build();
}

// An RLE4 picture of 5 × 2.
Bytes rle4(Bytes encoded)
{
    // A run alternates the two halves of its byte: 5 0x12 gives 1, 2, 1, 2, 1. A literal run is
    // padded to an even number of bytes, not pixels: five pixels take three bytes and a pad byte,
    // while three pixels take two bytes and no pad.
    return BmpBuilder().size(5, 2).bits(4).compression(BI_RLE4).palette(palette16()).pixels(std::move(encoded)).build();
}

// Two stored rows of 3 pixels each: bytes 1 to 9 (the bottom row), then 10 to 18.
BmpBuilder bgr24Rows()
{
    // Nine bytes a row are stored as twelve. The pixels start at byte 54 and the second stored row
    // at 66, so a file cut to 54 + 12 + 9 bytes lacks only the last padding, and one byte less
    // loses part of a pixel.
    return BmpBuilder().rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
}

// An 8-bit 1 × 2 picture whose two rows are index 1.
BmpBuilder twoRowsOfIndex1()
{
    // Each row is one index and three bytes of padding, so an image size of 4 covers just the
    // first stored row and the picture is refused.
    return BmpBuilder().size(1, 2).bits(8).palette({c0, c1}).rows({{1}, {1}});
}

// An 8-bit 1 × 1 picture with a 3-entry table (ending at byte 66), four bytes of index 1 after it and
// then one row whose last byte is index 2: which colour comes out shows where the pixels were taken from.
Bytes offBitsCase(std::uint32_t bfOffBits)
{
    // The gap takes bytes 66 to 69 and the row 70 to 73, so the file is 74 bytes long. Offset 70
    // gives index 0, 73 gives index 2, and 66 gives index 1. An offset of 0, 65 or 74 lies outside
    // the usable range, so the pixels are taken from the table's end, again index 1.
    return BmpBuilder().bits(8).palette({c0, c1, c2}).gap({1, 1, 1, 1}).pixels({0, 0, 0, 2}).offBits(bfOffBits).build();
}

struct Rejection {
    std::string name;
    // Built with the table, unlike the files of SizeClaim, since these are small.
    Bytes file;
    std::string message;

    friend void PrintTo(const Rejection& r, std::ostream* os) { *os << r.name; }
};

std::vector<Rejection> rejections()
{
    // The order of the checks is part of what is tested. A 13-byte file with a wrong signature is
    // a read error because its length is checked first, and an empty picture still fails on its
    // planes, compression, masks or table. The truncations are written as sums, file header plus
    // info header plus the part that is left, so 14 + 40 + 11 ends one byte inside the masks.
    std::vector<Rejection> cases = {
        // File header and biSize.
        {"FileEndsInsideFileHeader", onebit().truncate(13).build(), readError},
        {"FileEndsBeforeBiSize", onebit().truncate(14).build(), readError},
        {"FileEndsInsideBiSize", onebit().truncate(17).build(), readError},
        {"ShortFileIsReadErrorBeforeSignatureCheck", onebit().signature('X', 'X').truncate(13).build(), readError},
        {"SignatureNotBM", onebit().signature('B', 'A').build(), notValid},
        {"SignatureReversed", onebit().signature('M', 'B').build(), notValid},

        // Info header size and length.
        {"HeaderSize0", onebit().headerSize(0).build(), notValid},
        {"HeaderSize11", onebit().headerSize(11).build(), notValid},
        {"HeaderSize13", onebit().headerSize(13).build(), notValid},
        {"HeaderSize15", onebit().headerSize(15).build(), notValid},
        {"FileEndsInsideCoreHeader", onebit().headerSize(12).truncate(14 + 11).build(), readError},
        {"FileEndsInsideInfoHeader", onebit().truncate(14 + 39).build(), readError},
        {"FileEndsInside124ByteHeader", onebit().headerSize(124).truncate(14 + 123).build(), readError},
        {"HeaderSizeBeyondFile", onebit().patch(14, le32({0xFFFFFFFF})).build(), readError},

        // Header fields.
        {"Planes0", onebit().planes(0).build(), notValid},
        {"Planes2", onebit().planes(2).build(), notValid},
        {"NegativeWidth", onebit().size(-1, 1).build(), notValid},
        {"HeightInt32Min", onebit().size(2, std::numeric_limits<std::int32_t>::min()).build(), notValid},
        {"Rle8With4Bits", onebit().bits(4).compression(BI_RLE8).build(), notValid},
        {"Rle8With24Bits", onebit().bits(24).compression(BI_RLE8).build(), notValid},
        {"Rle4With8Bits", onebit().bits(8).compression(BI_RLE4).build(), notValid},
        {"BitfieldsWith8Bits", onebit().bits(8).compression(BI_BITFIELDS).build(), notValid},
        {"BitfieldsWith24Bits", onebit().bits(24).compression(BI_BITFIELDS).build(), notValid},
        {"Compression7", onebit().bits(32).compression(7).build(), notValid},
        {"Rle24With8Bits", onebit().headerSize(64).bits(8).compression(BCA_RLE24).build(), notValid},
        {"Huffman1DWith4Bits", onebit().headerSize(64).bits(4).compression(BCA_HUFFMAN1D).build(), notValid},
        {"Huffman1DWithV5Header", onebit().headerSize(124).compression(BCA_HUFFMAN1D).build(), notValid},
        {"PngWithOs2Header", onebit().headerSize(64).compression(BmpBuilder::BI_PNG).build(), notValid},
        {"JpegWithOs2Header", onebit().headerSize(60).bits(8).compression(BmpBuilder::BI_JPEG).build(), notValid},
        {"AlphaBitfieldsWith24Bits", onebit().bits(24).compression(BI_ALPHABITFIELDS).build(), notValid},
        {"AlphaBitfieldsWithOs2Header", onebit().headerSize(64).bits(32).compression(BI_ALPHABITFIELDS).build(),
         notValid},
        {"TwoBitsRunLength", onebit().bits(2).compression(BI_RLE4).build(), notValid},
        {"SixtyFourBitsBitfields", onebit().bits(64).compression(BI_BITFIELDS).build(), notValid},
        {"Rle24TopDown", onebit().size(2, -1).headerSize(64).bits(24).compression(BCA_RLE24).build(), notValid},
        {"Huffman1DTopDown", onebit().size(2, -1).headerSize(64).compression(BCA_HUFFMAN1D).build(), notValid},
        {"BitmapArrayOfAnIcon", onebit().bitmapArray().signature('I', 'C').build(), notValid},
        {"PackedDibInABmpFile", onebit().packed().build(), notValid},
        {"Rle8TopDown", onebit().size(2, -1).bits(8).compression(BI_RLE8).build(), notValid},
        {"Rle4TopDown", onebit().size(2, -1).bits(4).compression(BI_RLE4).build(), notValid},
        {"ZeroWidthStillChecksPlanes", onebit().size(0, 1).planes(2).build(), notValid},
        {"ZeroHeightStillChecksCompression", onebit().size(2, 0).compression(7).build(), notValid},

        // Masks.
        {"FileEndsInsideMasksAfter40ByteHeader", bitfields565().truncate(14 + 40 + 11).build(), readError},
        {"FileEndsInsideMasksAfter64ByteHeader", bitfields565().headerSize(64).truncate(14 + 64 + 11).build(),
         readError},
        {"NonContiguousRedMask", bitfields565().masks(0x7C01, 0x03E0, 0x001F).build(), notValid},
        {"NonContiguousAlphaMask",
         BmpBuilder().bits(32).compression(BI_ALPHABITFIELDS).masks(0xFF0000, 0xFF00, 0xFF, 0x0F000F00).build(),
         notValid},
        {"FileEndsInsideAlphaMaskAfter40ByteHeader",
         BmpBuilder()
             .bits(32)
             .compression(BI_ALPHABITFIELDS)
             .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
             .truncate(14 + 40 + 14)
             .build(),
         readError},
        {"NonContiguousGreenMaskInHeader",
         BmpBuilder().bits(32).compression(BI_BITFIELDS).headerSize(108).masks(0xFF0000, 0xFF00FF, 0).build(),
         notValid},

        // Colour table.
        {"FileEndsInsideDefault256EntryTable",
         BmpBuilder().bits(8).clrUsed(0).palette(std::vector<std::uint32_t>(255)).build(), readError},
        {"FileEndsInsideDefault16EntryTable",
         BmpBuilder().bits(4).clrUsed(0).palette(std::vector<std::uint32_t>(15)).build(), readError},
        {"FileEndsInsideCoreTable", onebit().headerSize(12).pixels({}).truncate(14 + 12 + 5).build(), readError},
        {"ClrUsedBeyondFile", onebit().clrUsed(0xFFFFFFFF).build(), readError},
        {"FileEndsInsideTableOf24BitPicture", BmpBuilder().clrUsed(5).palette({1, 2, 3, 4}).build(), readError},
        // An empty picture's masks and table are read all the same, before it is found empty.
        {"EmptyPictureEndsInsideItsTable",
         BmpBuilder().size(0, 4).bits(8).clrUsed(0).palette(std::vector<std::uint32_t>(255)).build(), readError},
        {"EmptyPictureEndsInsideItsMasks", bitfields565().size(3, 0).truncate(14 + 40 + 11).build(), readError},

        // Uncompressed pixels: every stored row must be there, all but the last one's padding.
        {"UncompressedWithoutPixels", BmpBuilder().size(2, 1).build(), readError},
        {"CoreFileEndingAfterItsTable", BmpBuilder().headerSize(12).size(2, 1).bits(1).palette({c0, c1}).build(),
         readError},
        {"TruncatedBgr24",
         BmpBuilder().size(2, 2).rows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}).truncate(54 + 4).build(), readError},
        {"TruncatedIndices",
         BmpBuilder().size(2, 2).bits(8).palette({c0, c1}).rows({{1, 1}, {1, 1}}).truncate(62 + 5).build(), readError},
        {"Truncated16BitPixel",
         BmpBuilder().size(2, 1).bits(16).rows({le16({0x7FFF, 0x7FFF})}).truncate(54 + 3).build(), readError},
        {"LastRowMissingAPixelByte", bgr24Rows().size(3, 2).truncate(54 + 12 + 8).build(), readError},
        {"TopDownLastRowMissingAPixelByte", bgr24Rows().size(3, -2).truncate(54 + 12 + 8).build(), readError},
        {"SizeImageShorterThanThePixels", twoRowsOfIndex1().sizeImage(4).build(), readError},
        {"UncompressedHugeClaimWithNoPixels", BmpBuilder().size(65500, 65500).build(), readError},
        {"Truncated64BitPixel", BmpBuilder().size(1, 1).bits(64).pixels(le16({1, 2, 3})).build(), readError},
    };
    // Values beside and between the accepted counts 1, 2, 4, 8, 16, 24, 32 and 64. A count of 0
    // goes with embedded JPEG and PNG streams, and this picture is uncompressed. The element type
    // is spelled out because the literals alone would make a list of int.
    for (const std::uint16_t bits : std::initializer_list<std::uint16_t>{0, 3, 5, 12, 15, 31, 33, 48, 128}) {
        // The number goes into the name because parameterised test names have to be unique.
        cases.push_back({"BitCount" + std::to_string(bits), onebit().bits(bits).build(), notValid});
    }
    return cases;
}

class Rejected : public testing::TestWithParam<Rejection> { };

TEST_P(Rejected, WithItsMessage)
{
    EXPECT_EQ(failureOf(GetParam().file), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, Rejected, testing::ValuesIn(rejections()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// One readable file with the picture it must give. Expected pixels are 0xRRGGBB with the top row
// first, whichever way the file stores its rows.
struct Accepted {
    std::string name;
    Bytes file;
    std::uint32_t width;
    std::uint32_t height;
    // Must hold width * height values; for an empty picture the list is empty and both sizes are
    // 0.
    Pixels pixels;

    friend void PrintTo(const Accepted& a, std::ostream* os) { *os << a.name; }
};

// The same 5-6-5 pixels with the masks in each place a header puts them.
std::vector<Accepted> maskPlacements()
{
    std::vector<Accepted> cases;
    // After a 40 or 64-byte header the masks follow as separate data; the other sizes hold them
    // within the header. Taking them from the wrong place would shift the pixels as well.
    for (const std::uint32_t biSize : {40u, 52u, 56u, 64u, 108u, 124u}) {
        // 0xF800 is red 31 of 31. 0x0841 is red 1, green 2 and blue 1, and 255 / 31 and 2 * 255 /
        // 63 both round to 8, hence 0x080808.
        cases.push_back({"Masks565With" + std::to_string(biSize) + "ByteHeader",
                         bitfields565().headerSize(biSize).pixels(le16({0xF800, 0x0841})).build(),
                         2,
                         1,
                         {0xFF0000, 0x080808}});
    }
    return cases;
}

// Bits written most significant first, as fax codes are sent: "1000 11" gives 0x8C. Spaces are ignored;
// the last byte is filled with zeros.
Bytes bitString(const std::string& bits)
{
    Bytes bytes;
    // Counts the bits written, without the spaces. The position within a byte comes from it, so
    // the gaps between codes do not move a bit.
    unsigned count = 0;
    for (const char bit : bits) {
        if (bit == ' ')
            continue;
        // A new zero byte is started only when a bit needs it, so an empty string gives no bytes
        // and a full last byte gets no extra one after it.
        if (count % 8 == 0)
            bytes.push_back(0);
        // The first bit of a byte lands on 0x80, the ninth on 0x80 of the next. Only ones are set,
        // so the unused end of the last byte is zero without further work.
        if (bit == '1')
            bytes.back() |= static_cast<std::uint8_t>(0x80u >> (count % 8));
        ++count;
    }
    return bytes;
}

// T.4 codes, spelled out here from the standard's tables rather than taken from the decoder's.
const std::string eol = "000000000001 ";
// 64 and 1792 are make-up codes: they add to a run and a code below 64 has to complete it, so
// white64 and then white4 is a run of 68. The space at the end of each code only keeps the joined
// strings readable, as bitString skips it.
const std::string white0 = "00110101 ", white3 = "1000 ", white4 = "1011 ", white8 = "10011 ", white64 = "11011 ",
                  white1792 = "00000001000 ";
const std::string black2 = "11 ", black8 = "000101 ", black32 = "000001101010 ", black64 = "0000001111 ",
                  black0 = "0000110111 ";

// A 1-bit OS/2 picture with Huffman 1D data, white index 0 (c0) and black index 1 (c1).
BmpBuilder huffman(std::int32_t width, std::int32_t height, const std::string& bits, std::uint32_t biSize = 64)
{
    // The row coded first is the bottom row of the picture. A run longer than the row is cut at
    // its end: on a width of 4, white 8 fills one row, and white 3 with black 2 gives three white
    // pixels and one black in the next. After a code that does not exist, the rest of the picture
    // is expected white, which is c0 here.
    return BmpBuilder()
        .headerSize(biSize)
        .size(width, height)
        .bits(1)
        .compression(BCA_HUFFMAN1D)
        .palette({c0, c1})
        .pixels(bitString(bits));
}

// `count` pixels of `colour`, then the rest of `width` in `rest`.
Pixels runs(std::vector<std::pair<std::size_t, std::uint32_t>> pieces)
{
    // The pieces are joined in the order given: {68, c0} and {32, c1} make 100 pixels. Their
    // counts must add up to the picture's size, which is not checked here.
    Pixels pixels;
    for (const auto& [count, colour] : pieces)
        pixels.insert(pixels.end(), count, colour);
    return pixels;
}

// A channel value blended onto a white background with straight alpha alpha / maximum, rounded.
std::uint32_t overWhite(std::uint32_t rgb, double alpha, double maximum)
{
    std::uint32_t out = 0;
    // Each channel is blended alone and put back in its place. 0xFF0000 at 128 of 255 gives red
    // 255 and 127 for the other two, so 0xFF7F7F.
    for (const unsigned shift : {16u, 8u, 0u}) {
        const double c = (rgb >> shift) & 0xFF;
        // Adding 0.5 before the floor rounds to the nearest level. The maximum is a parameter so
        // that wider alpha can be stated exactly: 100 of 1023 over white turns a channel of 0 into
        // 230.
        out |= static_cast<std::uint32_t>(std::floor(c * alpha / maximum + 255 * (1 - alpha / maximum) + 0.5)) << shift;
    }
    return out;
}

// The 8-bit sRGB value of a linear channel in s2.13 fixed point.
std::uint32_t srgb(double fixed)
{
    // 8192 stands for 1.0. The clamp comes before the curve, because a negative value raised to a
    // fractional power is not a number, and values such as 9000 must end at 255.
    const double linear = std::clamp(fixed / 8192, 0.0, 1.0);
    // The sRGB curve is linear close to black and a power above that. Half of full light, 4096,
    // encodes to 0.735 and so to 188, which is far from the 128 that plain scaling would give.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::lround(255 * encoded));
}

// The OS/2 and Windows CE forms, 64-bit pixels and alpha channels.
std::vector<Accepted> rarerForms()
{
    const Bytes rgb{1, 2, 3, 4, 5, 6};  // blue, green, red of two pixels
    // In the first RLE24 case a run of two leaves the third bottom pixel black. In the second, 0 2
    // 1 1 moves one right and one up, and the run of five is cut to the two pixels left in the
    // row; its bytes FF 00 00 are blue. Alpha counts only when some pixel has any: a picture whose
    // alphas are all 0 is expected opaque, not white. 64-bit alpha is clamped too, so -5 is clear
    // and 20000 opaque.
    return {
        // OS/2 1.x: a colour table shorter than 2^bits, bounded by the pixel offset.
        {"CoreTableShorterThanItsBitsEndsAtThePixels",
         BmpBuilder().headerSize(12).size(3, 1).bits(8).palette({c0, c1, c2}).rows({{2, 1, 0}}).build(),
         3,
         1,
         {c2, c1, c0}},
        {"CoreTableBoundedBeforeTheTableIsEmpty",
         BmpBuilder().headerSize(12).size(2, 1).bits(1).rows({{0x40}}).build(),
         2,
         1,
         {0x000000, 0x000000}},

        // OS/2 2.x headers of any size from 16 to 64 bytes: the fields they lack are 0.
        {"Os2Header16", BmpBuilder().headerSize(16).size(2, 1).rows({rgb}).build(), 2, 1, {0x030201, 0x060504}},
        {"Os2Header20HasTheDefaultTable",
         BmpBuilder().headerSize(20).size(2, 1).bits(1).palette({c0, c1}).rows({{0x40}}).build(),
         2,
         1,
         {c0, c1}},
        {"Os2Header39",
         BmpBuilder().headerSize(39).size(2, 1).bits(8).palette({c0, c1}).rows({{1, 0}}).build(),
         2,
         1,
         {c1, c0}},
        {"Os2Header64",
         BmpBuilder().headerSize(64).size(2, 1).bits(8).palette({c0, c1}).rows({{1, 0}}).build(),
         2,
         1,
         {c1, c0}},

        // RLE24: the RLE8 commands with blue-green-red pixels (bottom row first in the data).
        {"Rle24RunsAndAbsoluteRun",
         BmpBuilder()
             .headerSize(64)
             .size(3, 2)
             .bits(24)
             .compression(BCA_RLE24)
             .pixels({2, 0x30, 0x20, 0x10, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1})
             .build(),
         3,
         2,
         {0x030201, 0x060504, 0x090807, 0x102030, 0x102030, 0x000000}},
        {"Rle24With40ByteHeaderDeltaAndOverrun",
         BmpBuilder().size(3, 2).bits(24).compression(BCA_RLE24).pixels({0, 2, 1, 1, 5, 0xFF, 0, 0, 0, 1}).build(),
         3,
         2,
         {0x000000, 0x0000FF, 0x0000FF, 0x000000, 0x000000, 0x000000}},

        // Huffman 1D (T.4 modified Huffman) on 8 × 2: with EOLs, without, and with make-up codes.
        {"Huffman1DWithEols",
         huffman(8, 2, eol + white3 + black2 + white3 + eol + white0 + black8 + eol + eol).build(),
         8,
         2,
         {c1, c1, c1, c1, c1, c1, c1, c1, c0, c0, c0, c1, c1, c0, c0, c0}},
        {"Huffman1DWithoutEols",
         huffman(8, 2, white3 + black2 + white3 + white8, 40).build(),
         8,
         2,
         {c0, c0, c0, c0, c0, c0, c0, c0, c0, c0, c0, c1, c1, c0, c0, c0}},
        {"Huffman1DFillBeforeEol",
         huffman(8, 1, "0000 " + eol + white4 + "011 ").build(),
         8,
         1,
         {c0, c0, c0, c0, c1, c1, c1, c1}},
        {"Huffman1DMakeUpCodes", huffman(100, 1, white64 + white4 + black32 + black0 + "").build(), 100, 1,
         runs({{68, c0}, {32, c1}})},
        {"Huffman1DBlackMakeUpCode", huffman(70, 1, white0 + black64 + black2 + white4).build(), 70, 1,
         runs({{66, c1}, {4, c0}})},
        {"Huffman1DExtendedMakeUpCode", huffman(1801, 1, white1792 + white8 + "010 ").build(), 1801, 1,
         runs({{1800, c0}, {1, c1}})},
        {"Huffman1DRunPastTheRowIsCut",
         huffman(4, 2, white8 + white3 + black2).build(),
         4,
         2,
         {c0, c0, c0, c1, c0, c0, c0, c0}},
        {"Huffman1DInvalidCodeLeavesTheRestWhite",
         huffman(4, 2, white0 + black2 + "00000000 1 " + black2).build(),
         4,
         2,
         {c0, c0, c0, c0, c1, c1, c0, c0}},

        // An OS/2 bitmap array: its first bitmap.
        {"BitmapArrayFirstBitmap",
         BmpBuilder().bitmapArray().size(2, 1).bits(8).palette({c0, c1}).rows({{1, 0}}).build(),
         2,
         1,
         {c1, c0}},

        // Windows CE: 2-bit indices.
        {"TwoBitIndices",
         BmpBuilder().size(5, 1).bits(2).palette({c0, c1, c2, c3}).rows({{0x1B, 0x40}}).build(),
         5,
         1,
         {c0, c1, c2, c3, c1}},

        // Alpha, flattened onto white.
        {"AlphaBitfieldsFourMasksAfterTheHeader",
         BmpBuilder()
             .size(3, 1)
             .bits(32)
             .compression(BI_ALPHABITFIELDS)
             .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
             .pixels(le32({0x80FF0000, 0x00123456, 0xFF123456}))
             .build(),
         3,
         1,
         {overWhite(0xFF0000, 128, 255), 0xFFFFFF, 0x123456}},
        {"V5AlphaMaskWithBiRgb",
         BmpBuilder()
             .headerSize(124)
             .size(1, 1)
             .bits(32)
             .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
             .pixels(le32({0x40102030}))
             .build(),
         1,
         1,
         {overWhite(0x102030, 64, 255)}},
        {"V4BitfieldsOneBitAlpha",
         BmpBuilder()
             .headerSize(108)
             .size(2, 1)
             .bits(16)
             .compression(BI_BITFIELDS)
             .masks(0x7C00, 0x03E0, 0x001F, 0x8000)
             .rows({le16({0xFC00, 0x03E0})})
             .build(),
         2,
         1,
         {0xFF0000, 0xFFFFFF}},
        {"AlphaOfTenBits",
         BmpBuilder()
             .size(1, 1)
             .bits(32)
             .compression(BI_ALPHABITFIELDS)
             .masks(0xFF, 0xFF00, 0x3F0000, 0xFFC00000)
             .pixels(le32({0x000000FFu | 100u << 22}))
             .build(),
         1,
         1,
         {overWhite(0xFF0000, 100, 1023)}},
        {"EveryAlphaZeroIsOpaque",
         BmpBuilder()
             .headerSize(124)
             .size(2, 1)
             .bits(32)
             .compression(BI_BITFIELDS)
             .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
             .pixels(le32({0x00102030, 0x00405060}))
             .build(),
         2,
         1,
         {0x102030, 0x405060}},
        {"FiftyTwoByteHeaderHasNoAlphaMask",
         BmpBuilder()
             .headerSize(52)
             .size(1, 1)
             .bits(32)
             .compression(BI_BITFIELDS)
             .masks(0xFF0000, 0xFF00, 0xFF)
             .pixels(le32({0x00102030}))
             .build(),
         1,
         1,
         {0x102030}},

        // 64-bit: linear s2.13 blue, green, red, alpha; colours clamped and encoded with the sRGB curve.
        {"SixtyFourBitLinearChannels",
         BmpBuilder()
             .size(3, 1)
             .bits(64)
             .pixels(
                 le16({0, 8192, 4096, 8192, static_cast<std::uint16_t>(-100), 9000, 41, 8192, 1000, 2000, 3000, 8192}))
             .build(),
         3,
         1,
         {srgb(4096) << 16 | 0xFF00, srgb(41) << 16 | 0xFF00, srgb(3000) << 16 | srgb(2000) << 8 | srgb(1000)}},
        {"SixtyFourBitAlpha",
         BmpBuilder()
             .size(3, 1)
             .bits(64)
             .pixels(le16({0, 0, 0, 4096, 0, 0, 8192, static_cast<std::uint16_t>(-5), 8192, 8192, 8192, 20000}))
             .build(),
         3,
         1,
         {0x808080, 0xFFFFFF, 0xFFFFFF}},
        {"SixtyFourBitEveryAlphaZeroIsOpaque",
         BmpBuilder().size(1, 1).bits(64).pixels(le16({0, 0, 8192, 0})).build(),
         1,
         1,
         {0xFF0000}},
    };
}

std::vector<Accepted> accepted()
{
    // An input of no bytes is a 0 × 0 picture and not an error, and a width or height of 0 makes
    // both sizes 0. An index past the end of the table gives black, which differs from entry 0 in
    // these tables, so the two cannot be confused. Expected rows run from the top, so for a
    // bottom-up file the last ones listed are those stored first.
    std::vector<Accepted> cases = {
        {"EmptyFile", {}, 0, 0, {}},
        {"ZeroWidthIsEmptyOnceItsTableIsRead",
         BmpBuilder().size(0, 3).bits(1).palette({0, 0xFFFFFF}).build(),
         0,
         0,
         {}},
        {"ZeroHeightIsEmpty", BmpBuilder().size(3, 0).build(), 0, 0, {}},

        // Header forms.
        {"CoreHeaderHas3ByteEntries",
         BmpBuilder().headerSize(12).size(3, 2).bits(1).palette({0x102030, 0xA0B0C0}).rows({{0xA0}, {0x40}}).build(),
         3,
         2,
         {0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0}},
        {"CoreWidthIsUnsigned16Bit",
         BmpBuilder().headerSize(12).size(0x8001, 1).bits(1).palette({c0, c1}).pixels(Bytes(4100, 0)).build(), 0x8001,
         1, Pixels(0x8001, c0)},
        {"CoreHeightIsUnsigned16BitAndBottomUp",
         [] {
             // A row of one pixel still takes four bytes. A height of 40000 does not fit a signed
             // 16-bit number: read as one it would be negative and could pass for a top-down
             // picture, which the single marked pixel would show.
             Bytes rows(4 * 40000, 0);
             rows[0] = 0x80;  // the first stored row is the bottom one
             return BmpBuilder().headerSize(12).size(1, 40000).bits(1).palette({c0, c1}).pixels(rows).build();
         }(),
         1, 40000,
         [] {
             Pixels pixels(40000, c0);
             // The marked pixel was stored first, so it belongs to the bottom row and is the last
             // in top-first order.
             pixels.back() = c1;
             return pixels;
         }()},
        {"HeaderSize66IsReadWhole", onebit().headerSize(66).build(), 2, 1, {0x000000, 0xFFFFFF}},

        // 24 and 32-bit, row order and padding.
        {"Bgr24BottomUp",
         bgr24Rows().size(3, 2).build(),
         3,
         2,
         {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}},
        {"Bgr24TopDown",
         bgr24Rows().size(3, -2).build(),
         3,
         2,
         {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110}},
        {"Rgb32IgnoresTopByte",
         BmpBuilder().size(2, 1).bits(32).pixels(le32({0xFF123456, 0x00ABCDEF})).build(),
         2,
         1,
         {0x123456, 0xABCDEF}},

        // Masks and channel scaling.
        {"Rgb16Is555",
         BmpBuilder().size(5, 1).bits(16).rows({le16({0x7FFF, 0x7C00, 0x03E0, 0x0003, 0x8000})}).build(),
         5,
         1,
         {0xFFFFFF, 0xFF0000, 0x00FF00, 0x000019, 0x000000}},
        {"Bitfields565",
         bitfields565().size(5, 1).rows({le16({0xF800, 0x07E0, 0x001F, 0x0841, 0xFFFF})}).build(),
         5,
         1,
         {0xFF0000, 0x00FF00, 0x0000FF, 0x080808, 0xFFFFFF}},
        {"TenBitChannelsIn32Bits",
         BmpBuilder()
             .size(2, 1)
             .bits(32)
             .compression(BI_BITFIELDS)
             .masks(0x3FF00000, 0x000FFC00, 0x000003FF)
             .pixels(le32({1023u << 20 | 512u << 10 | 3u, 511u << 20 | 2u << 10 | 0u}))
             .build(),
         2,
         1,
         {0xFF8001, 0x7F0000}},
        {"MasksInUnusualOrder",
         BmpBuilder()
             .size(1, 1)
             .bits(32)
             .compression(BI_BITFIELDS)
             .masks(0xFF000000, 0x00000FF0, 0x00FF0000)
             .pixels(le32({0x12560340}))
             .build(),
         1,
         1,
         {0x123456}},
        {"ZeroMaskReadsZero",
         BmpBuilder().bits(16).compression(BI_BITFIELDS).masks(0xFF00, 0x00FF, 0).rows({le16({0x1234})}).build(),
         1,
         1,
         {0x123400}},
        {"MasksInHeaderIgnoredForBiRgb",
         BmpBuilder().size(1, 1).bits(16).headerSize(108).masks(0xF800, 0x07E0, 0x001F).rows({le16({0x7C00})}).build(),
         1,
         1,
         {0xFF0000}},

        // Indexed pictures and their tables.
        {"OneBitClrUsed0CrossesByte",
         BmpBuilder().size(9, 1).bits(1).clrUsed(0).palette({c0, c1}).rows({{0x80, 0x80}}).build(),
         9,
         1,
         {c1, c0, c0, c0, c0, c0, c0, c0, c1}},
        {"FourBitClrUsed0Reads16Entries",
         BmpBuilder().size(3, 1).bits(4).clrUsed(0).palette(palette16()).rows({{0x1F, 0x20}}).build(),
         3,
         1,
         {c1, 0xFEDCBA, c2}},
        {"EightBitClrUsed0Reads256Entries",
         BmpBuilder().size(3, 1).bits(8).clrUsed(0).palette(grey256()).rows({{0, 200, 255}}).build(),
         3,
         1,
         {0x000000, 0xC8C8C8, 0xFFFFFF}},
        {"EightBitClrUsed3",
         BmpBuilder().size(3, 1).bits(8).palette({c0, c1, c2}).rows({{2, 1, 0}}).build(),
         3,
         1,
         {c2, c1, c0}},
        {"IndexBeyondTableIsBlack",
         BmpBuilder().size(3, 1).bits(8).palette({c0, c1}).rows({{1, 2, 255}}).build(),
         3,
         1,
         {c1, 0x000000, 0x000000}},
        {"FourBitIndexBeyondTableIsBlack",
         BmpBuilder().size(2, 1).bits(4).palette({c0, c1}).rows({{0x12}}).build(),
         2,
         1,
         {c1, 0x000000}},
        {"TableOver256EntriesUsesFirst256",
         [] {
             // The 44 entries past the first 256 are white and no pixel should show them. They
             // still take up room in the file: the pixels begin after all 300 entries, not after
             // 256.
             std::vector<std::uint32_t> entries(300, 0xFFFFFF);
             for (std::uint32_t i = 0; i < 256; ++i)
                 entries[i] = 0x100000 + i;
             // Indices 0 and 255 test both ends of the part that is used, 0x100000 and 0x1000FF.
             return BmpBuilder().size(2, 1).bits(8).palette(entries).rows({{0, 255}}).build();
         }(),
         2,
         1,
         {0x100000, 0x1000FF}},
        {"TableOf24BitPictureIsSkipped",
         BmpBuilder().size(1, 1).palette({c1, c2}).rows({{1, 2, 3}}).build(),
         1,
         1,
         {0x030201}},
        {"TableAfterMasksIsSkipped",
         bitfields565().size(1, 1).palette({c1, c2, c3}).rows({le16({0x07E0})}).build(),
         1,
         1,
         {0x00FF00}},

        // Where the pixels start.
        {"OffBitsPastTableIsHonoured", offBitsCase(70), 1, 1, {c0}},
        {"OffBitsAtLastByteIsHonoured", offBitsCase(73), 1, 1, {c2}},
        {"OffBitsInsideTableIsIgnored", offBitsCase(65), 1, 1, {c1}},
        {"OffBitsAtTableEndReadsFromThere", offBitsCase(66), 1, 1, {c1}},
        {"OffBitsAtFileSizeIsIgnored", offBitsCase(74), 1, 1, {c1}},
        {"OffBits0IsIgnored", offBitsCase(0), 1, 1, {c1}},

        // Pixel data at its shortest: the last stored row without its padding.
        {"LastRowMissingOnlyItsPadding",
         bgr24Rows().size(3, 2).truncate(54 + 12 + 9).build(),
         3,
         2,
         {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}},
        {"TopDownLastRowMissingOnlyItsPadding",
         bgr24Rows().size(3, -2).truncate(54 + 12 + 9).build(),
         3,
         2,
         {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110}},
        {"SizeImageBeyondFileIsCut", twoRowsOfIndex1().sizeImage(0x7FFFFFFF).build(), 1, 2, {c1, c1}},

        // RLE8 on a 4 × 3 picture (expected pixels top row first).
        {"Rle8EncodedRunsAndEndOfLine",
         rle8({3, 1, 1, 2, 0, 0, 2, 3, 0, 0, 4, 4, 0, 1}),
         4,
         3,
         {c4, c4, c4, c4, c3, c3, c0, c0, c1, c1, c1, c2}},
        {"Rle8AbsoluteRunSkipsPadByte",
         rle8({0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 1, 5, 0, 1}),
         4,
         3,
         {c0, c0, c0, c0, c5, c0, c0, c0, c1, c2, c3, c4}},
        {"Rle8EvenAbsoluteRunHasNoPad",
         rle8({0, 4, 1, 2, 3, 4, 0, 0, 1, 5}),
         4,
         3,
         {c0, c0, c0, c0, c5, c0, c0, c0, c1, c2, c3, c4}},
        {"Rle8DeltaLeavesSkippedPixelsAtIndex0",
         rle8({1, 1, 0, 2, 2, 1, 1, 2, 0, 1}),
         4,
         3,
         {c0, c0, c0, c0, c0, c0, c0, c2, c1, c0, c0, c0}},
        {"Rle8EndOfBitmapStopsDecoding",
         rle8({2, 1, 0, 1, 2, 2}),
         4,
         3,
         {c0, c0, c0, c0, c0, c0, c0, c0, c1, c1, c0, c0}},
        {"Rle8RunPastRowEndIsDropped",
         rle8({6, 1, 2, 2, 0, 0, 1, 3}),
         4,
         3,
         {c0, c0, c0, c0, c3, c0, c0, c0, c1, c1, c1, c1}},
        {"Rle8AbsoluteRunPastRowEndIsDropped",
         rle8({0, 5, 1, 2, 3, 4, 5, 0, 1, 3, 0, 0, 1, 4}),
         4,
         3,
         {c0, c0, c0, c0, c4, c0, c0, c0, c1, c2, c3, c4}},
        {"Rle8DeltaPastTopEndsDecoding",
         rle8({1, 1, 0, 2, 0, 3, 1, 2}),
         4,
         3,
         {c0, c0, c0, c0, c0, c0, c0, c0, c1, c0, c0, c0}},
        {"Rle8EndOfLineOnTopRowEndsDecoding",
         rle8({0, 0, 0, 0, 1, 1, 0, 0, 1, 2}),
         4,
         3,
         {c1, c0, c0, c0, c0, c0, c0, c0, c0, c0, c0, c0}},
        {"Rle8DataEndingInsideAbsoluteRun",
         rle8({1, 3, 0, 4, 1, 2}),
         4,
         3,
         {c0, c0, c0, c0, c0, c0, c0, c0, c3, c1, c2, c0}},

        // RLE4 on a 5 × 2 picture.
        {"Rle4EncodedRunAlternatesNibbles",
         rle4({5, 0x12, 0, 0, 3, 0x34}),
         5,
         2,
         {c3, c4, c3, c0, c0, c1, c2, c1, c2, c1}},
        {"Rle4OddByteAbsoluteRunSkipsPad",
         rle4({0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 1, 0x70}),
         5,
         2,
         {c7, c0, c0, c0, c0, c1, c2, c3, c4, c5}},
        {"Rle4EvenByteAbsoluteRunHasNoPad",
         rle4({0, 3, 0x12, 0x30, 1, 0x40}),
         5,
         2,
         {c0, c0, c0, c0, c0, c1, c2, c3, c4, c0}},
    };
    // The cases are moved because each owns a file and a pixel list. The vector returned by the
    // call lives until the loop ends, so taking its elements by reference is valid.
    for (Accepted& placement : maskPlacements())
        cases.push_back(std::move(placement));
    for (Accepted& form : rarerForms())
        cases.push_back(std::move(form));
    return cases;
}

class Accepts : public testing::TestWithParam<Accepted> { };

TEST_P(Accepts, WithExactPixels)
{
    const Accepted& expected = GetParam();
    // Reading alone need not touch each pixel; the comparison below walks the rows and thereby
    // decodes them.
    const TBitmap bitmap = readBitmap(sharedBytes(expected.file));
    // The sizes are checked first because both texts below are broken into rows at the expected
    // width.
    ASSERT_EQ(bitmap.Width(), expected.width);
    ASSERT_EQ(bitmap.Height(), expected.height);
    // Comparing text instead of numbers makes a failure print both pictures in hex with a bar
    // between rows, so the differing row can be seen.
    EXPECT_EQ(hex(pixelsOf(bitmap), expected.width), hex(expected.pixels, expected.width));
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, Accepts, testing::ValuesIn(accepted()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// The stored bytes of a row, read on its own.
Bytes storedRow(const TBitmap& bitmap, std::uint32_t rowFromTop)
{
    std::span<const std::uint8_t> stored;
    // EXPECT is used because ASSERT returns without a value and so works only in functions that
    // return void. rowFromTop counts from the top, so in a bottom-up file row 0 is the one stored
    // last.
    EXPECT_TRUE(bitmap.rowReader()->row(rowFromTop, stored));
    return {stored.begin(), stored.end()};
}

TEST(BitmapReader, UncompressedPixelsInMemoryAreNotCopied)
{
    // The file stops after the last pixel byte, at 54 + 12 + 9 = 75 bytes, so the test also covers
    // a last row that is shorter than the stride.
    const auto file = bgr24Rows().size(3, 2).truncate(54 + 12 + 9).buildShared();
    const TBitmap bitmap = readBitmap(file);
    ASSERT_EQ(bitmap.Height(), 2u);
    // The row reader is kept in a variable while the span it filled is in use.
    const auto rows = bitmap.rowReader();
    std::span<const std::uint8_t> bottomRow;
    ASSERT_TRUE(rows->row(1, bottomRow));
    // Equal addresses prove that the span points into the file's own memory. The bottom row is
    // stored first, right after the 54 bytes of headers.
    EXPECT_EQ(bottomRow.data(), file->resident().data() + 54);
    // Nine pixel bytes and three of padding: a row is handed out as it is stored, so whoever reads
    // it must go by the width and not by the span's length.
    EXPECT_EQ(bottomRow.size(), 12u);
    EXPECT_EQ(storedRow(bitmap, 0).size(), 9u);  // the last stored row, without its padding
}

TEST(BitmapReader, PackedDibIsReadWhereTheFramingAllowsIt)
{
    // The same picture is framed in three ways: with a file header, without one, and inside a
    // bitmap array. It is const, and the two changed forms start from copies, so each differs from
    // it in one respect.
    const BmpBuilder picture = BmpBuilder().size(2, 1).bits(8).palette({c0, c1}).rows({{1, 0}});
    for (const BmpBuilder& file : {picture, BmpBuilder(picture).packed(), BmpBuilder(picture).bitmapArray()}) {
        // The framing has to be asked for. With the default one, a packed DIB is refused, as the
        // case PackedDibInABmpFile shows.
        const TBitmap bitmap = readBitmap(file.buildShared(), FileFraming::FileHeaderOrPacked);
        EXPECT_EQ(hex(pixelsOf(bitmap), 2), hex({c1, c0}, 2));
    }
}

TEST(BitmapReader, RleLayoutIsIndexed8WithTheFilePalette)
{
    // One pixel, the high half of 0x50, so index 5 at the start of the bottom row, which is row 1
    // from the top.
    const TBitmap bitmap = readBitmap(sharedBytes(rle4({1, 0x50})));
    // The run-length data is unpacked to one byte a pixel although the file has 4 bits, so the
    // layout must say Indexed8 for the rows to be read rightly.
    EXPECT_EQ(bitmap.layout().format, PixelFormat::Indexed8);
    EXPECT_EQ(bitmap.layout().palette[15].red, 0xFE);
    // Were the indices still packed two to a byte, this would be 0x50.
    EXPECT_EQ(storedRow(bitmap, 1)[0], 5);
}

// The guard against run-length (and Huffman) pictures far larger than their data: each rule at its
// boundary, one pixel (or one row) either side. Any claim up to 2^26 pixels is believed; beyond it, the
// data may describe 128 pixels a byte. Where the raster takes more bytes than pixels it counts them:
// RLE24 three a pixel, and a row of one pixel its four bytes of stride. (Uncompressed pictures need no
// guard: their pixels must all be there.)
struct SizeClaim {
    std::string name;
    std::function<Bytes()> file;  // built when the test runs: some are megabytes
    // False means that the reader refuses the claim with the message for an invalid bitmap.
    bool accepted;

    friend void PrintTo(const SizeClaim& claim, std::ostream* os) { *os << claim.name; }
};

std::vector<SizeClaim> sizeClaims()
{
    // 2^20 bytes of RLE data justify 2^27 pixels. Zero bytes are end-of-line escapes.
    const auto rleWithMiBOfData = [](std::int32_t width, std::int32_t height = 1) {
        return BmpBuilder().size(width, height).bits(8).compression(BI_RLE8).palette({0}).pixels(Bytes(1 << 20, 0));
    };
    const auto rleWith4Bytes = [](std::int32_t width, std::int32_t height) {
        // Four bytes of data account for no more than 4 * 128 = 512 pixels, so these pictures pass
        // only on the size that is believed without evidence.
        return BmpBuilder().size(width, height).bits(8).compression(BI_RLE8).palette({0}).pixels({2, 1, 0, 1});
    };
    // 8192 * 8192 is exactly 2^26, and one row more is past it. An RLE24 row of 8192 pixels takes
    // 24,576 bytes: 2730 rows make 67,092,480, just under 2^26 = 67,108,864, and 2731 rows make
    // 67,117,056. At one pixel wide, 2^25 rows of four bytes come to 2^27, as much as 1 MiB of
    // data allows.
    return {
        {"RleBelievedPixels", [=] { return rleWith4Bytes(8192, 8192).build(); }, true},
        {"RleOneRowMore", [=] { return rleWith4Bytes(8192, 8193).build(); }, false},
        {"Rle128PixelsAByte", [=] { return rleWithMiBOfData(1 << 27).build(); }, true},
        {"Rle128PixelsAByteAndOneMore", [=] { return rleWithMiBOfData((1 << 27) + 1).build(); }, false},
        {"RleOnePixelWideCountsRowBytes", [=] { return rleWithMiBOfData(1, 1 << 25).build(); }, true},
        {"RleOnePixelWideCountsRowBytesAndOneRowMore", [=] { return rleWithMiBOfData(1, (1 << 25) + 1).build(); },
         false},
        {"Rle4CountsTheSame", [=] { return rleWith4Bytes(8192, 8193).bits(4).compression(BI_RLE4).build(); }, false},
        {"Huffman1DCountsTheSame", [=] { return rleWith4Bytes(8192, 8193).bits(1).compression(BCA_HUFFMAN1D).build(); },
         false},
        {"Rle24BelievedRasterBytes",
         [=] { return rleWith4Bytes(8192, 2730).headerSize(64).bits(24).compression(BCA_RLE24).build(); }, true},
        {"Rle24CountsRasterBytes",
         [=] { return rleWith4Bytes(8192, 2731).headerSize(64).bits(24).compression(BCA_RLE24).build(); }, false},
        {"RleLargestClaim",
         [=] {
             // The product is about 2^62, and the width rounded up to a multiple of four no longer
             // fits a signed 32-bit number. The guard must work in wider arithmetic, or the claim
             // could wrap to a small size and be believed.
             constexpr auto max = std::numeric_limits<std::int32_t>::max();
             return rleWith4Bytes(max, max).build();
         },
         false},
    };
}

class SizeClaimGuard : public testing::TestWithParam<SizeClaim> { };

TEST_P(SizeClaimGuard, BelievesWhatTheFileJustifies)
{
    // The file is built inside the test and released after it, so the megabyte-sized ones are not
    // held together. A refused claim must give this one message, not a failed allocation.
    EXPECT_EQ(failureOf(GetParam().file()), GetParam().accepted ? "(read without error)" : notValid);
}

INSTANTIATE_TEST_SUITE_P(BitmapReader, SizeClaimGuard, testing::ValuesIn(sizeClaims()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// The headers, masks and colour table are read from the file's first 64 KiB. With a header this long,
// the last colour's red byte is the last byte of them and is read; a byte further on, it is not there
// to read, and the file is no BMP form.
TEST(BitmapReader, ColourTableMustLieWithinTheFirst64KiB)
{
    // The table is 256 * 4 = 1024 bytes and ends the headers. With the first size used below they
    // come to 65,537 bytes: the last entry's unused fourth byte falls outside the 64 KiB, and its
    // red, at offset 65,535, is just inside.
    const auto withHeaderOf = [](std::uint32_t biSize) {
        std::vector<std::uint32_t> palette(256, 0);
        // The other entries are black, so the expected colour can come only from the last entry,
        // which the single pixel selects.
        palette[255] = 0x102030;
        return BmpBuilder().headerSize(biSize).size(1, 1).bits(8).palette(palette).rows({{255}}).build();
    };
    const TBitmap bitmap = readBitmap(sharedBytes(withHeaderOf(65536 - 14 - 1024 + 1)));
    EXPECT_EQ(pixelsOf(bitmap), Pixels{0x102030});
    // One byte more in the header puts the red at offset 65,536. The file does contain it, so the
    // failure is an invalid bitmap and not a read error.
    EXPECT_EQ(failureOf(withHeaderOf(65536 - 14 - 1024 + 2)), notValid);
}

TEST(BitmapReader, MaskLayoutRecordsShiftAndWidth)
{
    // The single pixel is 0 because only the layout is looked at. The mask values are compared
    // with the position of their lowest set bit and their number of bits.
    const TBitmap bitmap = readBitmap(BmpBuilder()
                                          .bits(32)
                                          .compression(BI_BITFIELDS)
                                          .masks(0x3FF00000, 0x000FFC00, 0)
                                          .pixels(le32({0}))
                                          .buildShared());
    EXPECT_EQ(bitmap.layout().format, PixelFormat::Masked32);
    // 0x3FF00000 is ten bits that start at bit 20; green below is ten bits that start at bit 10.
    EXPECT_EQ(bitmap.layout().red, (ChannelMask{0x3FF00000, 20, 10}));
    EXPECT_EQ(bitmap.layout().green, (ChannelMask{0x000FFC00, 10, 10}));
    // A channel without a mask has no lowest bit to find, so its shift and width are fixed at 0,
    // and scaleChannel with 0 bits then gives 0.
    EXPECT_EQ(bitmap.layout().blue, (ChannelMask{0, 0, 0}));
}

struct Scaling {
    // A channel value already shifted down to bit 0, from 0 to 2^bits - 1. With 0 bits the value
    // does not matter, as the case with 5 shows.
    std::uint32_t value;
    unsigned bits;
    std::uint8_t expected;
};

TEST(ScaleChannel, RoundsToNearestAtTheEdges)
{
    // The result is value * 255 / (2^bits - 1), rounded. Neighbours around the middle show the
    // rounding: 15 of 31 is 123.4 and gives 123, 16 of 31 is 131.6 and gives 132. With 0 bits the
    // divisor would be 0, so that has to be a case of its own. At 32 bits the product no longer
    // fits 32 bits, and 0x7FFFFFFF and 0x80000000 lie just either side of 127.5.
    const std::vector<Scaling> cases = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 1, 0},
        {1, 1, 255},
        {3, 5, 25},
        {15, 5, 123},
        {16, 5, 132},
        {31, 5, 255},
        {32, 6, 130},
        {128, 8, 128},
        {511, 10, 127},
        {512, 10, 128},
        {1023, 10, 255},
        {0x7FFFFFFF, 32, 127},
        {0x80000000, 32, 128},
        {0xFFFFFFFF, 32, 255},
    };
    for (const Scaling& c : cases)
        EXPECT_EQ(scaleChannel(c.value, c.bits), c.expected) << c.value << " of " << c.bits << " bits";
}

TEST(ScaleChannel, AgreesWithRoundedRatioForEveryValueUpTo16Bits)
{
    // Covers each width completely, 131,070 values in total. Wider channels are left to the chosen
    // values in the test above.
    for (unsigned bits = 1; bits <= 16; ++bits) {
        // ldexp gives 2^bits exactly, so the maximum is exact too: 31 for 5 bits and 65,535 for
        // 16.
        const double maximum = std::ldexp(1.0, static_cast<int>(bits)) - 1;
        for (std::uint32_t v = 0; v <= static_cast<std::uint32_t>(maximum); ++v)
            ASSERT_EQ(scaleChannel(v, bits), std::lround(v * 255.0 / maximum)) << v << " of " << bits << " bits";
    }
}

}  // namespace
}  // namespace quorvanel
