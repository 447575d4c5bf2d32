// A JPEG source converts to what viewers show of it: turned as its EXIF orientation says, its colours
// taken through its embedded ICC profile. Each case is held byte for byte to cjpeg of the pixels djpeg
// decodes from the source, turned or converted here by the test itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/decoder/TurnedPicture.h"
#include "conversion/jpeg/decoder/UpsideDownRows.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/IccProfile.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

struct Raster {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgb;  // top row first, red first
};

// Left and right exchanged.
Raster mirrored(const Raster& picture)
{
    Raster result{picture.width, picture.height, Bytes(picture.rgb.size())};
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            std::copy_n(picture.rgb.begin() + 3 * (y * picture.width + x), 3,
                        result.rgb.begin() + 3 * (y * picture.width + picture.width - 1 - x));
    return result;
}

// A quarter turn clockwise: the bottom row becomes the left column.
Raster turnedClockwise(const Raster& picture)
{
    Raster result{picture.height, picture.width, Bytes(picture.rgb.size())};
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            std::copy_n(picture.rgb.begin() + 3 * (y * picture.width + x), 3,
                        result.rgb.begin() + 3 * (x * result.width + picture.height - 1 - y));
    return result;
}

// The pixels djpeg decodes from the JPEG file at `path`.
Raster djpegPixels(const TempDir& folder, const std::string& path)
{
    const std::string decoded = folder.file("djpeg.bmp");
    test::djpegToBmp(path, decoded);
    TPicture holder;
    holder.LoadFromFile(decoded);
    return {holder.Bitmap().Width(), holder.Bitmap().Height(), test::rgbOf(holder.Bitmap())};
}

// What cjpeg writes for `picture` at `quality`.
Bytes cjpegOf(const TempDir& folder, const Raster& picture, int quality)
{
    const std::string bmp = folder.file("expected.bmp");
    test::writePlainBmp24(bmp, picture.width, picture.height, picture.rgb);
    return test::cjpegBytes(bmp, quality);
}

// A camera's file: 37 × 22 (neither a whole number of MCUs), not square, so that every turn shows.
Bytes cameraJpeg(const TempDir& folder, const std::vector<std::string>& options = {})
{
    const std::string bmp = folder.file("camera.bmp");
    test::writePlainBmp24(bmp, 37, 22, test::gradientRgb(37, 22));
    return test::cjpegBytesWith(bmp, options.empty() ? std::vector<std::string>{"-quality", "95"} : options);
}

struct OrientationCase {
    int orientation;
    const char* name;
    int mirrors;         // the test mirrors first (0 or 1 times)
    int clockwiseTurns;  // then turns a quarter clockwise this often
};

void PrintTo(const OrientationCase& c, std::ostream* out)
{
    *out << c.orientation << " " << c.name;
}

class Orientations : public testing::TestWithParam<OrientationCase> { };

// On one thread and on four, from a sequential file and from a progressive one, with the orientation
// in either TIFF byte order.
TEST_P(Orientations, TurnTheSourceAsViewersShowIt)
{
    const OrientationCase& c = GetParam();
    TempDir folder;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        const Bytes stored = cameraJpeg(folder, progressive ? std::vector<std::string>{"-quality", "95", "-progressive"}
                                                            : std::vector<std::string>{});
        const std::string storedPath = folder.file("stored.jpg");
        test::writeFileBytes(storedPath, stored);
        Raster shown = djpegPixels(folder, storedPath);
        for (int i = 0; i < c.mirrors; ++i)
            shown = mirrored(shown);
        for (int i = 0; i < c.clockwiseTurns; ++i)
            shown = turnedClockwise(shown);
        const Bytes expected = cjpegOf(folder, shown, 40);

        for (const bool bigEndian : {true, false}) {
            const std::string source = folder.file("oriented.jpg");
            test::writeFileBytes(source, test::withExifOrientation(stored, c.orientation, bigEndian));
            for (const unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(threads);
                TPicture holder;
                ASSERT_EQ(test::conversionMessage(holder, source, folder.file("out.jpg"), 40, threads), "");
                EXPECT_EQ(test::readFileBytes(folder.file("out.jpg")), expected) << (bigEndian ? "MM" : "II");
                EXPECT_EQ(holder.Bitmap().Width(), shown.width);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    JpegSource, Orientations,
    testing::Values(OrientationCase{1, "Upright", 0, 0}, OrientationCase{2, "Mirrored", 1, 0},
                    OrientationCase{3, "UpsideDown", 0, 2}, OrientationCase{4, "MirroredUpsideDown", 1, 2},
                    OrientationCase{5, "Transposed", 1, 3}, OrientationCase{6, "TurnedClockwise", 0, 1},
                    OrientationCase{7, "Transversed", 1, 1}, OrientationCase{8, "TurnedAnticlockwise", 0, 3},
                    // Values the tag does not define leave the picture as stored.
                    OrientationCase{0, "Zero", 0, 0}, OrientationCase{9, "Nine", 0, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A JPEG source's profile converts its pixels to sRGB as a BMP's does: a profile whose red and green
// primaries are sRGB's exchanged gives the decoded pixels with red and green exchanged, its chunks
// joined by their sequence numbers whatever order the file stores them in. One that
// LittleCMS refuses, an sRGB one, and chunks that do not make a whole profile leave them as they are.
TEST(JpegSource, EmbeddedProfileConvertsItsColours)
{
    TempDir folder;
    const Bytes stored = cameraJpeg(folder);
    test::writeFileBytes(folder.file("stored.jpg"), stored);
    const Raster decoded = djpegPixels(folder, folder.file("stored.jpg"));
    Raster exchanged = decoded;
    for (std::size_t i = 0; i < exchanged.rgb.size(); i += 3)
        std::swap(exchanged.rgb[i], exchanged.rgb[i + 1]);
    const Bytes swapped = test::swappedRedGreenProfile();
    Bytes missingChunk = test::withIccProfile(stored, swapped, 100);
    // The second chunk's sequence number made the first's: one is given twice, one is missing.
    const auto second =
        std::ranges::search(missingChunk, Bytes{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 2});
    ASSERT_FALSE(second.empty());
    second.back() = 1;

    struct Case {
        const char* name;
        Bytes source;
        const Raster& expected;
    };
    const Case cases[] = {
        {"exchanged primaries", test::withIccProfile(stored, swapped), exchanged},
        {"exchanged primaries in chunks of 100 bytes", test::withIccProfile(stored, swapped, 100), exchanged},
        {"chunks stored last first, joined by their numbers", test::withIccProfile(stored, swapped, 100, true),
         exchanged},
        {"with an orientation too", test::withExifOrientation(test::withIccProfile(stored, swapped), 1), exchanged},
        {"sRGB", test::withIccProfile(stored, test::srgbProfile()), decoded},
        {"refused by LittleCMS", test::withIccProfile(stored, Bytes(200, 0x41)), decoded},
        {"listing 120,000 elements", test::withIccProfile(stored, test::repeatedMatrixProfile(120000)), decoded},
        {"a chunk missing", missingChunk, decoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFileBytes(folder.file("profile.jpg"), c.source);
        ASSERT_EQ(test::conversionMessage(folder.file("profile.jpg"), folder.file("out.jpg"), 40), "");
        EXPECT_EQ(test::readFileBytes(folder.file("out.jpg")), cjpegOf(folder, c.expected, 40));
    }
}

// A turned picture is decoded while it loads: damage in its scans fails the load with the message the
// rows would have failed with, and a file cut short is still "Stream read error".
TEST(JpegSource, TurnedSourceCutShortFailsAsAnyOther)
{
    TempDir folder;
    Bytes turned = test::withExifOrientation(cameraJpeg(folder), 6);
    turned.resize(turned.size() - 100);
    test::writeFileBytes(folder.file("cut.jpg"), turned);
    EXPECT_EQ(test::conversionMessage(folder.file("cut.jpg"), folder.file("out.jpg")), "Stream read error");
}

// Upside down, a file's rows are had a band at a time from the bottom, each band decoded again from the
// top: bands of every size give the rows of the picture decoded whole and turned, and a file cut short
// fails at the first row asked for, the band at the bottom having read on to the end.
TEST(JpegSource, UpsideDownInBandsGivesThePictureDecodedWhole)
{
    TempDir folder;
    const Bytes stored = cameraJpeg(folder);
    const auto file = sharedBytes(stored);
    Bytes cut = stored;
    cut.resize(cut.size() - 50);
    const auto cutFile = sharedBytes(cut);
    const auto opened = [](const ByteSource& source) {
        auto decoder = std::make_unique<JpegDecoder>(source);
        EXPECT_FALSE(decoder->readHeader());
        return decoder;
    };
    for (const Orientation orientation : {Orientation::UpsideDown, Orientation::MirroredUpsideDown}) {
        SCOPED_TRACE(static_cast<int>(orientation));
        DecodedPicture whole;
        ASSERT_FALSE(decodeTurned(*opened(*file), orientation, whole, nullptr));
        const std::size_t rowBytes = std::size_t{whole.width} * 3;
        for (const std::size_t bandRows : {std::size_t{1}, std::size_t{5}, std::size_t{22}}) {
            SCOPED_TRACE(bandRows);
            const UpsideDownRows rows(file, opened(*file), orientation, bandRows * rowBytes);
            const auto reader = rows.reader(0, rows.height());
            Bytes read;
            for (std::uint32_t y = 0; y < rows.height(); ++y) {
                std::span<const std::uint8_t> row;
                ASSERT_TRUE(reader->row(y, row));
                read.insert(read.end(), row.begin(), row.end());
            }
            EXPECT_TRUE(std::ranges::equal(read, whole.bgr.span()));

            const UpsideDownRows cutRows(cutFile, opened(*cutFile), orientation, bandRows * rowBytes);
            std::span<const std::uint8_t> row;
            EXPECT_FALSE(cutRows.reader(0, cutRows.height())->row(0, row));
        }
    }
}

}  // namespace
}  // namespace quorvanel
