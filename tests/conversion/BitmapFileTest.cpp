// Every rarer form a BMP file takes, read through the picture holder as a conversion reads it: each
// fixture (made here) gives the pixels its definition gives, pixel for pixel, and converts to exactly the
// bytes cjpeg writes for those pixels as a plain 24-bit BMP. Also the embedded streams and colour
// profiles that only the complete reading (readBitmapFile) handles, their failures, the background that
// transparency is flattened onto, and CMYK JPEG sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/BitmapFile.h"
#include "conversion/Conversion.h"
#include "conversion/bmp/BitmapReader.h"
#include "conversion/bmp/RowExpander.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/CmykJpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/IccProfile.h"
#include "tests/support/Pictures.h"
#include "tests/support/PngImage.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

// The failure cases compare whole messages, so a changed word or an added detail in the text the
// reader throws makes them fail.
const std::string notValid = "Bitmap image is not valid";

// A picture as a test expects it: red, green, blue, top row first.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Three bytes a pixel with no row padding: pixel (x, y) starts at (y * width + x) * 3, and the
    // size is width * height * 3.
    Bytes rgb;
};

// The size goes with the bytes because the bytes alone cannot tell a 2 × 3 picture from a 3 × 2
// one.
Picture pixelsOf(const TBitmap& bitmap)
{
    return {bitmap.Width(), bitmap.Height(), test::rgbOf(bitmap)};
}

// A smooth test picture, so that JPEG coding of it is exact enough to compare decoders.
Picture gradient(std::uint32_t width, std::uint32_t height)
{
    return {width, height, test::gradientRgb(width, height)};
}

// The stored rows of `picture` as 24-bit BMP rows, bottom row first.
std::vector<Bytes> bgrRows(const Picture& picture)
{
    std::vector<Bytes> rows;
    // y is unsigned, so the loop tests it before it counts down: a height of 2 visits rows 1 and
    // 0, and a height of 0 gives no rows. A test of y >= 0 would never end.
    for (std::uint32_t y = picture.height; y-- > 0;) {
        Bytes& row = rows.emplace_back();
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // Widening y first makes the product a std::size_t. In a picture 19 wide, pixel x = 2
            // of row 1 starts at (19 + 2) * 3 = 63.
            const std::uint8_t* p = &picture.rgb[(std::size_t{y} * picture.width + x) * 3];
            // A 24-bit BMP stores blue first. The row keeps its bare width * 3 bytes, 57 for a
            // width of 19, so callers hand it to rows() and not to pixels(), which would need the
            // padding already in place.
            row.insert(row.end(), {p[2], p[1], p[0]});
        }
    }
    return rows;
}

// Straight alpha, rounded to the nearest level: colour 10 at alpha 77 over 255 is 3.02 + 178 =
// 181.02, so 181. The two weights add up to 1, so the result stays within 0 to 255 and the cast
// loses nothing.
std::uint8_t overBackground(std::uint8_t colour, std::uint8_t alpha, std::uint8_t background)
{
    return static_cast<std::uint8_t>(std::lround(colour * (alpha / 255.0) + background * (1 - alpha / 255.0)));
}

// What a JPEG stream decodes to, by djpeg.
Picture djpegPixels(const Bytes& jpeg)
{
    TempDir folder;
    test::writeFileBytes(folder.file("in.jpg"), jpeg);
    test::djpegToBmp(folder.file("in.jpg"), folder.file("out.bmp"));
    // The way back goes through readBitmap, so this expectation leans on the reader's handling of
    // the BMP djpeg writes. What it checks independently is the decoding of the JPEG stream.
    return pixelsOf(readBitmap(sharedBytes(test::readFileBytes(folder.file("out.bmp")))));
}

Bytes cjpegOf(const Picture& picture)
{
    TempDir folder;
    test::writePlainBmp24(folder.file("plain.bmp"), picture.width, picture.height, picture.rgb);
    // The quality has to be the one the conversions under test use. If this 100 changes alone,
    // each byte comparison against cjpegOf fails although the pixels are right.
    return test::cjpegBytes(folder.file("plain.bmp"), 100);
}

// One accepted form. Both members are functions, so a fixture and its expectation are built when
// its test runs, not when the table is made.
struct Form {
    std::string name;
    // The name decides the extension the fixture is saved under: .bmp, .dib in either letter case,
    // .jpg or .jpeg.
    std::function<std::pair<std::string, Bytes>()> file;  // a file name and its bytes
    std::function<Picture()> expected;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a
    // dump of the object's bytes.
    friend void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }
};

// An RGBA picture with every kind of alpha, and the same flattened onto `background`.
Bytes rgbaPixels()
{
    // The alphas are 255, 128, 0, 77, 1 and 254: both ends, their neighbours and two between. Over
    // white the half-clear green becomes 127, 255, 127, and the clear blue becomes plain white.
    return {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 200, 30, 77, 90, 90, 90, 1, 200, 100, 50, 254};
}

// Takes four bytes a pixel and gives three, in the same row order. The caller must pass a width
// and height that fit rgba, because they are copied into the picture unchecked.
Picture flattened(const Bytes& rgba, std::uint32_t width, std::uint32_t height, std::uint8_t background)
{
    Picture picture{width, height, {}};
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            picture.rgb.push_back(overBackground(rgba[i + c], rgba[i + 3], background));
    return picture;
}

// In memory the order is blue, green, red, alpha, which read as a little-endian 32-bit number is
// 0xAARRGGBB, as the masks in alphaPicture expect. Opaque red is stored as 00 00 FF FF and reads
// as 0xFFFF0000.
Bytes rgbaAsBgraLe32(const Bytes& rgba)
{
    Bytes stored;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        stored.insert(stored.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
    return stored;
}

// rgbaPixels as a 3 × 2 top-down 32-bit picture with an alpha mask, its header of `headerSize` bytes.
std::pair<std::string, Bytes> alphaPicture(std::string name, std::uint32_t headerSize, std::uint32_t compression)
{
    // The negative height marks the rows as top-down, so the pixels can stay in the order of
    // rgbaPixels. A row is 3 * 4 = 12 bytes, already a multiple of four, which is why pixels()
    // will do without padding.
    return {std::move(name), BmpBuilder()
                                 .headerSize(headerSize)
                                 .size(3, -2)
                                 .bits(32)
                                 .compression(compression)
                                 .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
                                 .pixels(rgbaAsBgraLe32(rgbaPixels()))
                                 .build()};
}

// A 3 × 2 top-down 16-bit picture with an alpha mask: `pixels` (little-endian, top row first) under the
// red, green, blue and alpha masks given, its header of `headerSize` bytes.
std::pair<std::string, Bytes> alpha16Picture(std::uint32_t headerSize, std::uint32_t compression,
                                             std::array<std::uint32_t, 4> masks, std::array<std::uint16_t, 6> pixels)
{
    // Three 16-bit pixels make a row of 6 bytes, which is no multiple of four. The rows are
    // therefore kept apart and given to rows().
    std::vector<Bytes> rows(2);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // i / 3 picks the row: pixels 0 to 2 go to the first, 3 to 5 to the second. The low byte
        // goes in before the high one, so 0xFC00 is stored as 00 FC.
        rows[i / 3].push_back(static_cast<std::uint8_t>(pixels[i]));
        rows[i / 3].push_back(static_cast<std::uint8_t>(pixels[i] >> 8));
    }
    return {"a16.bmp", BmpBuilder()
                           .headerSize(headerSize)
                           .size(3, -2)
                           .bits(16)
                           .compression(compression)
                           .masks(masks[0], masks[1], masks[2], masks[3])
                           .rows(rows)
                           .build()};
}

// Each pixel its own alpha in 4 bits, colours and alpha multiples of 17 (4-bit levels widen to them
// exactly), as RGBA and as 4-4-4-4 pixels (alpha, red, green, blue from the top bit).
Bytes rgba4444()
{
    return {255, 0, 0, 255, 0, 255, 0, 136, 0, 0, 255, 0, 17, 204, 34, 68, 85, 85, 85, 17, 204, 102, 51, 238};
}
std::array<std::uint16_t, 6> pixels4444()
{
    std::array<std::uint16_t, 6> pixels{};
    const Bytes rgba = rgba4444();
    // Dividing by 17 is exact for these values. The fourth pixel, 17, 204, 34 at alpha 68, has the
    // levels 1, 12, 2 and 4 and packs to 0x41C2.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((rgba[4 * i + 3] / 17) << 12 | (rgba[4 * i] / 17) << 8 |
                                               (rgba[4 * i + 1] / 17) << 4 | (rgba[4 * i + 2] / 17));
    return pixels;
}
// Listed red, green, blue, alpha, the order masks() takes, so the alpha mask comes last although
// it covers the top four bits.
constexpr std::array<std::uint32_t, 4> masks4444{0x0F00, 0x00F0, 0x000F, 0xF000};

// The pixels of a 24-bit V5 picture with a colour-space field and maybe a profile.
BmpBuilder v5Picture(const Picture& picture, std::uint32_t colourSpace, Bytes profile = {})
{
    // The positive height goes with bgrRows, which lists the bottom row first. The builder is
    // returned before build(), so that a caller can still change a field, as the calibrated case
    // does with its header size.
    return BmpBuilder()
        .headerSize(124)
        .size(static_cast<std::int32_t>(picture.width), static_cast<std::int32_t>(picture.height))
        .rows(bgrRows(picture))
        .colourSpace(colourSpace)
        .profile(std::move(profile));
}

// The expectation starts from the decoded samples, because JPEG coding has already changed the
// ones put in. Each of the first three is scaled by the fourth: 128, 120, 200 with 223 give 112,
// 105, 175.
Picture cmykExpected(const Bytes& jpeg, std::uint32_t width, std::uint32_t height)
{
    const Bytes cmyk = test::decodedCmyk(jpeg);
    Picture picture{width, height, {}};
    for (std::size_t i = 0; i < cmyk.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            picture.rgb.push_back(static_cast<std::uint8_t>(std::lround(cmyk[i + c] * cmyk[i + 3] / 255.0)));
    return picture;
}

// At 9 × 5 the samples stay in range: x * 16 reaches 128, y * 30 reaches 120, and 255 - x * y
// falls to 223. From 17 columns or 10 rows on, the casts would wrap and the picture would no
// longer be smooth.
Bytes cmykPixels(std::uint32_t width, std::uint32_t height)
{
    Bytes cmyk;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            cmyk.insert(cmyk.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 30), 200,
                                     static_cast<std::uint8_t>(255 - x * y)});
    return cmyk;
}

std::vector<Form> forms()
{
    // A row of 19 pixels takes 57 bytes, so the stored rows need padding. The lambdas below
    // capture the picture by value because they run after this function has returned.
    const Picture scene = gradient(19, 11);
    return {
        {"Os2CoreTableShorterThanItsBits",
         [] {
             // The table has three entries where 4 bits could index 16, so the reader has to take
             // its length from where the pixels start. The first stored row, 0x01 0x20, is the
             // bottom one and holds indices 0, 1, 2.
             return std::pair{std::string("a.bmp"), BmpBuilder()
                                                        .headerSize(12)
                                                        .size(3, 2)
                                                        .bits(4)
                                                        .palette({0x102030, 0xE0D0C0, 0x00FF00})
                                                        .rows({{0x01, 0x20}, {0x22, 0x10}})
                                                        .build()};
         },
         [] {
             return Picture{3, 2, {0, 255, 0, 0, 255, 0, 224, 208, 192, 16, 32, 48, 224, 208, 192, 0, 255, 0}};
         }},
        {"Os2Header64Rle24",
         [] {
             // A run of three pixels fills the bottom row, 0 0 ends it, and 0 3 announces three
             // literal pixels. Their nine bytes are an odd number, so one pad byte follows before
             // 0 1 ends the bitmap.
             return std::pair{std::string("b.bmp"),
                              BmpBuilder()
                                  .headerSize(64)
                                  .size(3, 2)
                                  .bits(24)
                                  .compression(BmpBuilder::BCA_RLE24)
                                  .pixels({3, 50, 100, 150, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1})
                                  .build()};
         },
         [] {
             return Picture{3, 2, {3, 2, 1, 6, 5, 4, 9, 8, 7, 150, 100, 50, 150, 100, 50, 150, 100, 50}};
         }},
        {"Os2Header40Huffman1D",
         [] {
             // EOL 000000000001, white 3 1000, black 2 11, white 2 0111; EOL, white 0 00110101, black 5 0011,
             // white 2 0111.
             const Bytes bits{0x00, 0x18, 0xDC, 0x00, 0x4D, 0x4D, 0xC0};
             return std::pair{std::string("h.bmp"), BmpBuilder()
                                                        .size(7, 2)
                                                        .bits(1)
                                                        .compression(BmpBuilder::BCA_HUFFMAN1D)
                                                        .palette({0xFFFFFF, 0x000000})
                                                        .pixels(bits)
                                                        .build()};
         },
         [] {
             Picture p{7, 2, {}};
             // The row coded first is the bottom one, so this list opens with the second: black 5,
             // white 2. A coded row starts with a white run, which is why a row that opens black
             // needs the code for white 0.
             for (const int black : {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0})
                 p.rgb.insert(p.rgb.end(), 3, black ? 0 : 255);
             return p;
         }},
        {"Os2BitmapArray",
         [] {
             return std::pair{
                 std::string("c.bmp"),
                 BmpBuilder().bitmapArray().size(2, 1).bits(8).palette({0x123456, 0x654321}).rows({{1, 0}}).build()};
         },
         [] {
             return Picture{2, 1, {0x65, 0x43, 0x21, 0x12, 0x34, 0x56}};
         }},
        {"WindowsCeTwoBits",
         [] {
             return std::pair{
                 std::string("d.bmp"),
                 BmpBuilder().size(4, 1).bits(2).palette({0, 0x555555, 0xAAAAAA, 0xFF8000}).rows({{0xE4}}).build()};
         },
         [] {
             // The leftmost pixel sits in the top two bits: 0xE4 is 11 10 01 00, which gives the
             // entries 3, 2, 1, 0.
             return Picture{4, 1, {255, 128, 0, 170, 170, 170, 85, 85, 85, 0, 0, 0}};
         }},
        {"WindowsCeAlphaBitfields", [] { return alphaPicture("d.bmp", 40, BmpBuilder::BI_ALPHABITFIELDS); },
         [] { return flattened(rgbaPixels(), 3, 2, 255); }},
        {"SixtyFourBitLinear",
         [] {
             // The channels of a pixel lie in the order blue, green, red, alpha, and 8192 stands
             // for 1.0. In the second pixel green is 0 at alpha 0.5, so over white it comes to
             // 127.5 and rounds to 128.
             return std::pair{
                 std::string("e.bmp"),
                 BmpBuilder().size(2, 1).bits(64).pixels(le16({0, 8192, 1024, 8192, 8192, 0, 100, 4096})).build()};
         },
         [] {
             // 1024/8192 = 0.125 in linear light is 99 in sRGB, 100/8192 is 29; alpha 0.5 over white.
             return Picture{2, 1, {99, 255, 0, (29 + 255) / 2, 128, 255}};
         }},
        {"EmbeddedJpeg",
         [scene] {
             // JPEG coding loses detail, so this case expects what djpeg decodes from the stream
             // and not the scene itself. The PNG case after it can expect the scene unchanged.
             const Bytes jpeg = cjpegOf(scene);
             return std::pair{std::string("f.bmp"),
                              BmpBuilder().size(19, 11).bits(0).compression(BmpBuilder::BI_JPEG).pixels(jpeg).build()};
         },
         [scene] { return djpegPixels(cjpegOf(scene)); }},
        {"EmbeddedPng",
         [scene] {
             return std::pair{std::string("f.bmp"), BmpBuilder()
                                                        .headerSize(124)
                                                        .size(19, 11)
                                                        .bits(0)
                                                        .compression(BmpBuilder::BI_PNG)
                                                        .pixels(encodePng(19, 11, false, scene.rgb))
                                                        .build()};
         },
         [scene] { return scene; }},
        {"EmbeddedPngWithAlpha",
         [] {
             return std::pair{std::string("g.bmp"), BmpBuilder()
                                                        .size(3, 2)
                                                        .bits(0)
                                                        .compression(BmpBuilder::BI_PNG)
                                                        .pixels(encodePng(3, 2, true, rgbaPixels()))
                                                        .build()};
         },
         [] { return flattened(rgbaPixels(), 3, 2, 255); }},
        {"V5AlphaOntoWhite", [] { return alphaPicture("g.bmp", 124, BmpBuilder::BI_BITFIELDS); },
         [] { return flattened(rgbaPixels(), 3, 2, 255); }},
        {"FiftySixByteHeaderAlpha", [] { return alphaPicture("g.bmp", 56, BmpBuilder::BI_BITFIELDS); },
         [] { return flattened(rgbaPixels(), 3, 2, 255); }},
        // 16 bits with alpha: each pixel flattened with its own.
        {"V4SixteenBitAlpha4444", [] { return alpha16Picture(108, BmpBuilder::BI_BITFIELDS, masks4444, pixels4444()); },
         [] { return flattened(rgba4444(), 3, 2, 255); }},
        {"V5SixteenBitAlpha4444", [] { return alpha16Picture(124, BmpBuilder::BI_BITFIELDS, masks4444, pixels4444()); },
         [] { return flattened(rgba4444(), 3, 2, 255); }},
        {"AlphaBitfieldsSixteenBit1555",
         [] {
             // Opaque red, clear green, opaque blue; opaque white, clear black, opaque black.
             return alpha16Picture(40, BmpBuilder::BI_ALPHABITFIELDS, {0x7C00, 0x03E0, 0x001F, 0x8000},
                                   {0xFC00, 0x03E0, 0x801F, 0xFFFF, 0x0000, 0x8000});
         },
         [] {
             // A clear pixel comes out white whatever its colour bits say: 0x03E0 has full green
             // and 0x0000 none, and both give 255, 255, 255.
             return Picture{3, 2, {255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}};
         }},
        {"EmbeddedProfileConverted",
         [scene] {
             return std::pair{std::string("h.bmp"),
                              v5Picture(scene, BmpBuilder::PROFILE_EMBEDDED, test::swappedRedGreenProfile()).build()};
         },
         [scene] {
             return Picture{scene.width, scene.height, test::toSrgb(test::swappedRedGreenProfile(), scene.rgb)};
         }},
        {"EmbeddedSrgbProfileKeepsThePixels",
         [scene] {
             return std::pair{std::string("h.bmp"),
                              v5Picture(scene, BmpBuilder::PROFILE_EMBEDDED, test::srgbProfile()).build()};
         },
         [scene] { return scene; }},
        {"ProfileLittleCmsRefusesKeepsThePixels",
         [scene] {
             // Round brackets make this 200 bytes of the same value; braces would make a vector of
             // two. Data that is no profile must not stop the picture from loading.
             return std::pair{std::string("h.bmp"),
                              v5Picture(scene, BmpBuilder::PROFILE_EMBEDDED, Bytes(200, 0x41)).build()};
         },
         [scene] { return scene; }},
        {"LinkedProfileIsNeverOpened",
         [scene] {
             // Reading this device has no end, so a reader that followed the link would hang the
             // test or run out of memory instead of passing unnoticed.
             const std::string path = "/dev/zero";
             return std::pair{
                 std::string("h.bmp"),
                 v5Picture(scene, BmpBuilder::PROFILE_LINKED, Bytes(path.begin(), path.end() + 1)).build()};
         },
         [scene] { return scene; }},
        {"CalibratedRgbKeepsThePixels",
         [scene] {
             // The later headerSize call replaces the 124 set by v5Picture. The header is then a
             // V4 one with a colour-space field of 0 and no profile, and the pixels must come
             // through unconverted.
             return std::pair{std::string("h.bmp"), v5Picture(scene, 0).headerSize(108).build()};
         },
         [scene] { return scene; }},
        {"PackedDib",
         [] {
             return std::pair{std::string("i.dib"),
                              BmpBuilder().packed().size(2, 1).rows({{1, 2, 3, 4, 5, 6}}).build()};
         },
         [] {
             return Picture{2, 1, {3, 2, 1, 6, 5, 4}};
         }},
        {"DibWithFileHeader",
         [] {
             return std::pair{std::string("i.DIB"), BmpBuilder().size(2, 1).rows({{1, 2, 3, 4, 5, 6}}).build()};
         },
         [] {
             return Picture{2, 1, {3, 2, 1, 6, 5, 4}};
         }},
        {"CmykJpegSource",
         [] {
             return std::pair{std::string("j.jpg"), test::cmykJpeg(9, 5, cmykPixels(9, 5), test::InkSpace::Cmyk)};
         },
         [] { return cmykExpected(test::cmykJpeg(9, 5, cmykPixels(9, 5), test::InkSpace::Cmyk), 9, 5); }},
        {"YcckJpegSource",
         [] {
             return std::pair{std::string("j.jpeg"), test::cmykJpeg(9, 5, cmykPixels(9, 5), test::InkSpace::Ycck)};
         },
         [] { return cmykExpected(test::cmykJpeg(9, 5, cmykPixels(9, 5), test::InkSpace::Ycck), 9, 5); }},
    };
}

class EveryForm : public testing::TestWithParam<Form> { };

TEST_P(EveryForm, GivesItsPixelsAndTheBytesCjpegWritesForThem)
{
    // The fixture and its expectation are both built here, once for each test.
    const auto [name, bytes] = GetParam().file();
    const Picture expected = GetParam().expected();
    TempDir folder;
    const std::string source = folder.file(name);
    test::writeFileBytes(source, bytes);

    // One holder is checked for its pixels and a second one converts from the path, so the
    // converted bytes cannot depend on anything the first load left behind.
    TPicture holder;
    holder.LoadFromFile(source);
    const Picture got = pixelsOf(holder.Bitmap());
    // A wrong size ends the test here, because a byte-by-byte difference between pictures of
    // different shape would tell nothing.
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    EXPECT_EQ(got.rgb, expected.rgb);

    const std::string destination = folder.file("out.jpg");
    TPicture converter;
    test::convertAtQuality(converter, source, destination, 100);
    // Byte equality is a stricter check than the pixels above: sampling, tables and markers must
    // match cjpeg's as well. It holds while both sides use quality 100.
    EXPECT_EQ(test::readFileBytes(destination), cjpegOf(expected));
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique, so a new Form needs a name that keeps to that.
INSTANTIATE_TEST_SUITE_P(BitmapFile, EveryForm, testing::ValuesIn(forms()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// One embedded stream that must be refused, with the complete message the conversion ends with.
struct Failure {
    std::string name;
    std::function<Bytes()> file;
    std::string message;

    friend void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }
};

std::vector<Failure> failures()
{
    // The header's size is given separately from the stream, so that the two can be made to
    // disagree. The bit count is 0, as for the embedded forms that are accepted.
    const auto embedded = [](std::uint32_t compression, std::int32_t width, std::int32_t height, Bytes stream) {
        return BmpBuilder().size(width, height).bits(0).compression(compression).pixels(std::move(stream)).build();
    };
    // This stream is 3 × 2 and the JPEG below is 19 × 11; a case that declares anything else tests
    // the size check.
    const auto png = [] { return encodePng(3, 2, true, rgbaPixels()); };
    const auto jpeg = [] { return cjpegOf(gradient(19, 11)); };
    return {
        {"EmbeddedPngWiderThanTheHeaderSays", [=] { return embedded(BmpBuilder::BI_PNG, 2, 2, png()); }, notValid},
        {"EmbeddedPngTallerThanTheHeaderSays", [=] { return embedded(BmpBuilder::BI_PNG, 3, 1, png()); }, notValid},
        {"EmbeddedPngCutShort",
         [=] {
             Bytes cut = png();
             // The closing IEND chunk of a PNG takes 12 bytes, so removing 20 also cuts into the
             // chunk before it.
             cut.resize(cut.size() - 20);
             return embedded(BmpBuilder::BI_PNG, 3, 2, cut);
         },
         notValid},
        {"EmbeddedPngThatIsNone", [=] { return embedded(BmpBuilder::BI_PNG, 3, 2, Bytes(100, 7)); }, notValid},
        {"EmbeddedJpegOfAnotherSize", [=] { return embedded(BmpBuilder::BI_JPEG, 19, 12, jpeg()); }, notValid},
        {"EmbeddedJpegCutShort",
         [=] {
             Bytes cut = jpeg();
             // Half a JPEG fails as missing data, with the read error, while a PNG cut short is
             // reported as an invalid bitmap.
             cut.resize(cut.size() / 2);
             return embedded(BmpBuilder::BI_JPEG, 19, 11, cut);
         },
         "Stream read error"},
        {"EmbeddedJpegSizeImageCutsTheStream",
         [=] {
             // The whole JPEG is in the file, but the header's image size ends it after 300 bytes.
             // The stream must stop there and fail like a file that was cut.
             return BmpBuilder()
                 .size(19, 11)
                 .bits(0)
                 .compression(BmpBuilder::BI_JPEG)
                 .pixels(jpeg())
                 .sizeImage(300)
                 .build();
         },
         "Stream read error"},
        {"EmbeddedJpegThatIsNone", [=] { return embedded(BmpBuilder::BI_JPEG, 3, 2, Bytes(100, 7)); },
         "JPEG error #53"},
        {"EmbeddedStreamTopDown", [=] { return embedded(BmpBuilder::BI_PNG, 3, -2, png()); }, notValid},
    };
}

class EmbeddedFailure : public testing::TestWithParam<Failure> { };

TEST_P(EmbeddedFailure, WithItsMessage)
{
    TempDir folder;
    test::writeFileBytes(folder.file("x.bmp"), GetParam().file());
    // The source is converted from start to end, so the message is the one that a caller of the
    // conversion gets, whichever step throws it.
    EXPECT_EQ(test::conversionMessage(folder.file("x.bmp"), folder.file("x.jpg")), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(BitmapFile, EmbeddedFailure, testing::ValuesIn(failures()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(BitmapFile, TransparencyFlattensOntoTheBackgroundChosen)
{
    TempDir folder;
    const std::string source = folder.file("alpha.bmp");
    test::writeFileBytes(source, BmpBuilder()
                                     .size(3, -2)
                                     .bits(32)
                                     .compression(BmpBuilder::BI_ALPHABITFIELDS)
                                     .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
                                     .pixels(rgbaAsBgraLe32(rgbaPixels()))
                                     .build());
    // Both values are spelled as std::uint8_t because a braced list in a range-for needs a single
    // element type. Neither is white, so a conversion that ignored the setting would fail.
    for (const std::uint8_t grey : {std::uint8_t{0}, std::uint8_t{0x80}}) {
        TPicture holder;
        const OutputSettings output{.jpeg = {.quality = 100}, .background = rgb(grey, grey, grey)};
        convertirBMPJPEG(holder, source, folder.file("out.jpg"), output);
        // Over 0x80 the half-clear green gives 64, 192, 64 and the clear blue gives 128, 128, 128;
        // over 0 they give 0, 128, 0 and black.
        EXPECT_EQ(test::readFileBytes(folder.file("out.jpg")), cjpegOf(flattened(rgbaPixels(), 3, 2, grey)))
            << int{grey};
        // The holder's own bitmap keeps white, as the window shows it.
        EXPECT_EQ(holder.Bitmap().background(), white);
    }
}

TEST(BitmapFile, ColourProfileGivesTheSameBytesOnEveryNumberOfThreads)
{
    TempDir folder;
    const std::string source = folder.file("profile.bmp");
    test::writeFileBytes(
        source, v5Picture(gradient(64, 80), BmpBuilder::PROFILE_EMBEDDED, test::swappedRedGreenProfile()).build());
    TPicture holder;
    holder.LoadFromFile(source);
    // Without a transform the two encoders would agree without converting any colour, so the test
    // stops here if the profile was not taken up.
    ASSERT_TRUE(holder.Bitmap().colourTransform());
    const OutputSettings output{.jpeg = atQuality(75)};
    // Both encoders are made from the same holder before either compresses, so they share one
    // picture and differ only in the number of threads.
    TJPEGImage one = encoderForPicture(holder, output, {.threads = 1});
    TJPEGImage four = encoderForPicture(holder, output, {.threads = 4});
    one.Compress();
    four.Compress();
    EXPECT_TRUE(std::ranges::equal(one.encodedData(), four.encodedData()));
}

// A profile whose primaries are sRGB's with red and green exchanged describes every sRGB colour exactly,
// its red and green levels exchanged: converting gives each colour back to within rounding, over the
// whole cube.
TEST(BitmapFile, ExchangedPrimariesGiveTheExchangedColoursBack)
{
    const auto transform = transformToSrgb(test::swappedRedGreenProfile());
    ASSERT_TRUE(transform);
    // 255 is 85 * 3, so steps of 3 meet both ends of each channel: 86 levels a channel, 636,056
    // colours in all.
    constexpr int step = 3;
    Bytes bgr;
    for (int b = 0; b < 256; b += step)
        for (int g = 0; g < 256; g += step)
            for (int r = 0; r < 256; r += step)
                bgr.insert(bgr.end(),
                           {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)});
    // toSrgb overwrites the buffer it is given, so the conversion works on a copy and the original
    // stays for the comparison.
    Bytes converted = bgr;
    transform->toSrgb(converted);
    int worst = 0;
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
        // Offset 0 is blue and is compared with itself; the converted green is compared with the
        // original red, and the converted red with the original green. The bytes are promoted to
        // int, so a difference may be negative before abs.
        worst = std::max({worst, std::abs(converted[i] - bgr[i]), std::abs(converted[i + 1] - bgr[i + 2]),
                          std::abs(converted[i + 2] - bgr[i + 1])});
    }
    EXPECT_LE(worst, 1);
}

// A profile is refused (the pixels kept) when LittleCMS would allocate more than its budget for it,
// counted over everything it allocates, or when its conversion has more stages than any real profile:
// the file holds one CLUT or matrix and the element table points at it again and again, so a small
// profile can cost gigabytes, or minutes of parsing for 120,000 elements. Up to either bound the same
// profile converts.
TEST(BitmapFile, ProfileTooCostlyForLittleCmsKeepsThePixels)
{
    struct Case {
        const char* name;
        Bytes profile;
        // Whether the holder ends up with a colour transform. A refused profile leaves it null,
        // and the picture still loads.
        bool converted;
    };
    // The cases stand in pairs on either side of a bound. The stage counts are written with
    // profileStageLimit, so they move with it if it changes.
    const Case cases[] = {
        {"one large CLUT", test::repeatedClutProfile(1, 64), true},
        {"copies of it past the memory budget", test::repeatedClutProfile(16, 64), false},
        {"small CLUTs up to the stage limit", test::repeatedClutProfile(profileStageLimit, 2), true},
        {"one small CLUT more", test::repeatedClutProfile(profileStageLimit + 1, 2), false},
        {"matrices up to the stage limit", test::repeatedMatrixProfile(profileStageLimit), true},
        {"120,000 matrices in under 1 MiB", test::repeatedMatrixProfile(120000), false},
    };
    TempDir folder;
    const std::string source = folder.file("profile.bmp");
    for (const Case& c : cases) {
        // All cases run in one test, so this puts the case's name into a failure message.
        SCOPED_TRACE(c.name);
        test::writeFileBytes(source, v5Picture(gradient(8, 4), BmpBuilder::PROFILE_EMBEDDED, c.profile).build());
        TPicture holder;
        holder.LoadFromFile(source);
        EXPECT_EQ(holder.Bitmap().colourTransform() != nullptr, c.converted);
    }
}

TEST(BitmapFile, StandardInputTakesAnOs2BitmapArray)
{
    TPicture holder;
    // The bytes arrive without a file name, so the array has to be recognised from its contents
    // alone.
    holder.loadFromData(
        BmpBuilder().bitmapArray().size(2, 1).bits(8).palette({0x123456, 0x654321}).rows({{1, 0}}).buildShared());
    // The brackets around the braced list are needed: the preprocessor would otherwise split it at
    // its commas into further macro arguments.
    EXPECT_EQ(pixelsOf(holder.Bitmap()).rgb, (Bytes{0x65, 0x43, 0x21, 0x12, 0x34, 0x56}));
}

}  // namespace
}  // namespace quorvanel
