// The encoder is held to the JPEG library itself: for every picture of the shared suite, converting the
// BMP gives exactly the bytes cjpeg writes for the reference pixels. The other tests pin the file's form
// and the encoder object's own rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <map>

#include "conversion/Conversion.h"
#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/decoder/PartialJpegDecoding.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpSuite.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/Pictures.h"
#include "tests/support/PngImage.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;

class SuiteMatchesCjpeg : public ::testing::TestWithParam<test::SuitePicture> { };

TEST_P(SuiteMatchesCjpeg, AtLowMiddleAndHighQuality)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    const auto& picture = GetParam();
    TempDir folder;
    const auto reference = readPng(test::suitePath(picture.reference));
    const std::string plainBmp = folder.file("reference.bmp");
    test::writePlainBmp24(plainBmp, reference.width, reference.height, reference.rgb);

    for (const int quality : {1, 60, 100}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        const std::string destination = folder.file("ours.jpg");
        TPicture holder;
        test::convertAtQuality(holder, test::suitePath(picture.bmp), destination, quality);
        EXPECT_EQ(test::readFileBytes(destination), test::cjpegBytes(plainBmp, quality));
    }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, SuiteMatchesCjpeg, ::testing::ValuesIn(test::suitePictures()),
                         [](const auto& paramInfo) { return test::suiteTestName(paramInfo.param); });

// Every other form of the file is the library's as well. The pictures reach it as stored 24-bit rows,
// as 32-bit rows, and widened from a palette at an odd width.
TEST(Encoder, EveryOtherFormMatchesCjpeg)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    const std::vector<test::SuitePicture> pictures{
        {"g/rgb24.bmp", "ref/rgb24.png"}, {"g/rgb32.bmp", "ref/rgb24.png"}, {"g/pal8w125.bmp", "ref/pal8w125.png"}};
    TempDir folder;
    for (const auto& picture : pictures) {
        const auto reference = readPng(test::suitePath(picture.reference));
        TPicture holder;
        holder.LoadFromFile(test::suitePath(picture.bmp));
        for (const auto& form : test::otherJpegForms()) {
            // The bitmap's own resolution, when the form keeps it, goes into the plain copy cjpeg reads.
            const BitmapLayout& layout = holder.Bitmap().layout();
            const std::string plainBmp = folder.file("reference.bmp");
            test::writePlainBmp24(plainBmp, reference.width, reference.height, reference.rgb,
                                  form.settings.keepDensity ? layout.xPelsPerMeter : 0,
                                  form.settings.keepDensity ? layout.yPelsPerMeter : 0);
            for (const int quality : {1, 60, 100}) {
                SCOPED_TRACE(picture.bmp + ", " + form.name + ", quality " + std::to_string(quality));
                TJPEGImage jpeg;
                jpeg.setSettings(form.at(quality));
                jpeg.Assign(holder.Bitmap());
                TMemoryStream stream;
                jpeg.SaveToStream(stream);
                EXPECT_EQ(stream.bytes(), test::cjpegBytes(plainBmp, quality, form));
            }
        }
    }
}

// A bitmap made in memory: `rgb` is top row first, red first.
TBitmap bgr24Bitmap(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb,
                    bool topDown = false)
{
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.format = PixelFormat::Bgr24;
    layout.topDown = topDown;
    layout.stride = (std::size_t{width} * 3 + 3) / 4 * 4;
    auto buffer = ByteBuffer::zeroed(layout.stride * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t stored = topDown ? y : height - 1 - y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* in = rgb.data() + (std::size_t{y} * width + x) * 3;
            std::uint8_t* out = buffer.data() + stored * layout.stride + x * 3;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return test::bitmapOver(layout, std::move(buffer));
}

std::vector<std::uint8_t> encode(const TBitmap& bitmap, int quality)
{
    TJPEGImage jpeg;
    jpeg.setSettings({.quality = static_cast<std::uint8_t>(quality)});
    jpeg.Assign(bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    return stream.bytes();
}

std::vector<std::uint8_t> encodedBytes(const TJPEGImage& jpeg)
{
    return {jpeg.encodedData().begin(), jpeg.encodedData().end()};
}

// A marker code and the segment's bytes after the length.
using Segment = std::pair<std::uint8_t, std::vector<std::uint8_t>>;

// The marker segments of a JPEG file up to the first scan.
std::vector<Segment> segments(const std::vector<std::uint8_t>& jpeg)
{
    std::vector<Segment> found;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
        found.emplace_back(marker, std::vector<std::uint8_t>(jpeg.data() + at + 4, jpeg.data() + at + 2 + length));
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return found;
}

TEST(Encoder, WritesBaselineJfifInTheExpectedOrder)
{
    const auto jpeg = encode(bgr24Bitmap(17, 9, test::busyRgb(17, 9)), 60);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

    const auto found = segments(jpeg);
    std::vector<std::uint8_t> markers;
    for (const auto& [marker, body] : found)
        markers.push_back(marker);
    EXPECT_EQ(markers, (std::vector<std::uint8_t>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));

    // JFIF 1.01, no density unit, 1:1, no thumbnail.
    EXPECT_EQ(found[0].second, (std::vector<std::uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    // 8-bit precision, height 9, width 17, Y 2×2 on table 0, Cb and Cr 1×1 on table 1.
    EXPECT_EQ(found[3].second, (std::vector<std::uint8_t>{8, 0, 9, 0, 17, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
}

TEST(Encoder, QualityScalesTheQuantisationTables)
{
    for (const auto& [quality, everyEntry] : std::map<int, int>{{1, 255}, {100, 1}}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        for (const auto& [marker, body] : segments(encode(bgr24Bitmap(8, 8, test::busyRgb(8, 8)), quality))) {
            if (marker != 0xDB)
                continue;
            ASSERT_EQ(body.size(), 65u);
            for (std::size_t i = 1; i < body.size(); ++i)
                EXPECT_EQ(body[i], everyEntry);
        }
    }
}

TEST(Encoder, OnePixelAndOneRowPicturesMatchCjpeg)
{
    TempDir folder;
    for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {23, 1}, {1, 19}}) {
        const auto rgb = test::busyRgb(width, height);
        test::writePlainBmp24(folder.file("plain.bmp"), width, height, rgb);
        EXPECT_EQ(encode(bgr24Bitmap(width, height, rgb), 75), test::cjpegBytes(folder.file("plain.bmp"), 75))
            << width << "x" << height;
    }
}

TEST(Encoder, StorageOrderAndPaletteDoNotChangeTheBytes)
{
    const std::uint32_t width = 13;
    const std::uint32_t height = 11;
    // Colours that a palette can hold: index i is (i*9, 255-i*5, i*3).
    BitmapLayout indexed;
    indexed.width = width;
    indexed.height = height;
    indexed.format = PixelFormat::Indexed8;
    indexed.stride = 16;
    for (int i = 0; i < 28; ++i)
        indexed.palette[static_cast<std::size_t>(i)] = {
            static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i * 5), static_cast<std::uint8_t>(i * 9)};
    auto indices = ByteBuffer::zeroed(indexed.stride * height);
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const int index = static_cast<int>((x * 7 + y * 3) % 28);
            indices.data()[(height - 1 - y) * indexed.stride + x] = static_cast<std::uint8_t>(index);
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(index * 9), static_cast<std::uint8_t>(255 - index * 5),
                                   static_cast<std::uint8_t>(index * 3)});
        }
    const TBitmap palette = test::bitmapOver(indexed, std::move(indices));

    const auto bottomUp = encode(bgr24Bitmap(width, height, rgb), 60);
    EXPECT_EQ(encode(bgr24Bitmap(width, height, rgb, true), 60), bottomUp);
    EXPECT_EQ(encode(palette, 60), bottomUp);
}

TEST(Encoder, EmptyBitmapGivesNoBytesAndNoError)
{
    TJPEGImage jpeg;
    TMemoryStream unassigned;
    jpeg.SaveToStream(unassigned);
    EXPECT_TRUE(unassigned.bytes().empty());

    jpeg.Assign(TBitmap());
    TMemoryStream empty;
    jpeg.SaveToStream(empty);
    EXPECT_TRUE(empty.bytes().empty());
    EXPECT_EQ(jpeg.Width(), 0u);
}

TEST(Encoder, SavingTwiceWritesTheSameBytesAndAssignStartsAfresh)
{
    TJPEGImage jpeg;
    jpeg.Assign(bgr24Bitmap(9, 7, test::busyRgb(9, 7)));
    TMemoryStream first;
    TMemoryStream second;
    jpeg.SaveToStream(first);
    jpeg.SaveToStream(second);
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(jpeg.Width(), 9u);
    EXPECT_EQ(jpeg.Height(), 7u);

    // Saved to files, the bytes are encoded into each file as they are made, and not kept: each save
    // encodes again, to the same bytes.
    test::TempDir folder;
    TJPEGImage toFiles;
    toFiles.Assign(bgr24Bitmap(9, 7, test::busyRgb(9, 7)));
    toFiles.SaveToFile(folder.file("first.jpg"));
    toFiles.SaveToFile(folder.file("second.jpg"));
    EXPECT_EQ(test::readFileBytes(folder.file("first.jpg")), first.bytes());
    EXPECT_EQ(test::readFileBytes(folder.file("second.jpg")), first.bytes());
    EXPECT_TRUE(toFiles.encodedData().empty());
    EXPECT_EQ(toFiles.Width(), 9u);

    jpeg.setSettings({.quality = 10});
    jpeg.Assign(bgr24Bitmap(9, 7, test::busyRgb(9, 7)));
    TMemoryStream third;
    jpeg.SaveToStream(third);
    EXPECT_NE(third.bytes(), first.bytes());
}

TEST(Encoder, NewSettingsDiscardTheEncodedData)
{
    TJPEGImage jpeg;
    jpeg.Assign(bgr24Bitmap(17, 9, test::busyRgb(17, 9)));
    jpeg.Compress();
    const std::vector<std::uint8_t> colour = encodedBytes(jpeg);

    jpeg.setSettings({.grayscale = true});
    EXPECT_TRUE(jpeg.encodedData().empty());
    jpeg.Compress();
    // One component: 8-bit precision, height 9, width 17, component 1 at 1×1 on table 0.
    const auto grey = segments(encodedBytes(jpeg));
    const auto greyFrame = std::ranges::find(grey, 0xC0, &Segment::first);
    ASSERT_NE(greyFrame, grey.end());
    EXPECT_EQ(greyFrame->second, (std::vector<std::uint8_t>{8, 0, 9, 0, 17, 1, 1, 0x11, 0}));

    jpeg.setSettings({.grayscale = true, .progressive = true});
    EXPECT_TRUE(jpeg.encodedData().empty());
    jpeg.Compress();
    const auto progressive = segments(encodedBytes(jpeg));
    EXPECT_NE(std::ranges::find(progressive, 0xC2, &Segment::first), progressive.end());  // SOF2

    jpeg.setSettings({});
    jpeg.Compress();
    EXPECT_EQ(encodedBytes(jpeg), colour);
}

TEST(Encoder, PictureWiderOrTallerThanTheLibraryTakesIsAJpegError)
{
    // No pixel bytes at all: the library refuses the size before asking for a row.
    for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{65501, 1}, {1, 65501}}) {
        BitmapLayout layout;
        layout.width = width;
        layout.height = height;
        layout.stride = (std::size_t{width} * 3 + 3) / 4 * 4;
        TJPEGImage jpeg;
        jpeg.Assign(TBitmap(layout, nullptr, 0, 0));
        TMemoryStream stream;
        try {
            jpeg.SaveToStream(stream);
            ADD_FAILURE() << "no error for " << width << "x" << height;
        } catch (const EJPEG& error) {
            EXPECT_STREQ(error.what(), ("JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG)).c_str());
        }
        EXPECT_TRUE(stream.bytes().empty());
    }
}

TEST(Encoder, LargestPictureTheLibraryTakesEncodes)
{
    BitmapLayout layout;
    layout.width = 65500;
    layout.height = 1;
    layout.stride = 65500 * 3;
    TJPEGImage jpeg;
    jpeg.Assign(TBitmap(layout, nullptr, 0, 0));
    jpeg.Compress();
    EXPECT_EQ(jpeg.Width(), 65500u);
    EXPECT_FALSE(jpeg.encodedData().empty());
}

// Stray bytes before a marker are damage the library works round without losing a pixel: decoded,
// unless warnings are taken as errors (what the fuzz check asks of the files we write). A scan cut short
// is refused either way.
TEST(JpegDecoder, WarningsAreToleratedUnlessTakenAsErrors)
{
    std::vector<std::uint8_t> jpeg = encode(bgr24Bitmap(17, 9, test::busyRgb(17, 9)), 75);
    DecodedPicture whole;
    EXPECT_EQ(decodeJpeg(jpeg, whole, JpegWarnings::AreErrors).kind, Failure::Kind::None);

    std::vector<std::uint8_t> stray = jpeg;
    stray.insert(stray.begin() + 2, {0x00, 0x00});  // after SOI, before APP0
    DecodedPicture tolerated;
    EXPECT_EQ(decodeJpeg(stray, tolerated).kind, Failure::Kind::None);
    EXPECT_EQ(tolerated.width, 17u);
    EXPECT_EQ(tolerated.height, 9u);
    DecodedPicture strict;
    const Failure status = decodeJpeg(stray, strict, JpegWarnings::AreErrors);
    EXPECT_EQ(status.kind, Failure::Kind::JpegError);
    EXPECT_EQ(status.libraryCode, JWRN_EXTRANEOUS_DATA);

    jpeg.erase(jpeg.end() - 40, jpeg.end());
    for (const JpegWarnings warnings : {JpegWarnings::Tolerated, JpegWarnings::AreErrors}) {
        DecodedPicture cut;
        EXPECT_EQ(decodeJpeg(jpeg, cut, warnings).kind, Failure::Kind::ReadError);
    }
}

// The part of a picture a view shows at full size is decoded alone, rows above skipped and columns beside
// cropped: its pixels are those of the whole picture decoded, at an MCU's edge, across one, at the
// picture's edges, and for an area reaching past the picture (limited to it).
TEST(PartialJpegDecoding, AreaHoldsThePixelsOfTheWholeDecoding)
{
    const std::uint32_t width = 100;
    const std::uint32_t height = 70;
    const std::vector<std::uint8_t> jpeg = encode(bgr24Bitmap(width, height, test::gradientRgb(width, height)), 80);
    DecodedPicture whole;
    ASSERT_FALSE(decodeJpeg(jpeg, whole));
    struct Case {
        const char* name;
        JpegArea area;
        std::uint32_t expectedWidth;
        std::uint32_t expectedHeight;
    };
    for (const Case& c :
         {Case{"top left", {0, 0, 20, 10}, 20, 10}, Case{"on MCU edges", {16, 32, 32, 16}, 32, 16},
          Case{"across MCUs", {13, 21, 37, 29}, 37, 29}, Case{"one pixel", {57, 43, 1, 1}, 1, 1},
          Case{"bottom right", {90, 60, 10, 10}, 10, 10}, Case{"past the picture", {95, 66, 50, 50}, 5, 4},
          Case{"whole", {0, 0, width, height}, width, height}}) {
        SCOPED_TRACE(c.name);
        DecodedArea area;
        ASSERT_FALSE(decodeJpegArea(jpeg, c.area, area));
        ASSERT_EQ(area.width, c.expectedWidth);
        ASSERT_EQ(area.height, c.expectedHeight);
        for (std::uint32_t y = 0; y < area.height; ++y)
            ASSERT_TRUE(std::equal(area.bgr.data() + std::size_t{y} * area.width * 3,
                                   area.bgr.data() + std::size_t{y + 1} * area.width * 3,
                                   whole.bgr.data() + (std::size_t{c.area.top + y} * width + c.area.left) * 3))
                << "row " << y;
    }
}

// The whole picture reduced by the library's scaling: the smallest eighth that still gives the size asked
// for (never more than the picture), each pixel about the mean of the block it stands for; at 8/8 the
// whole decoding itself.
TEST(PartialJpegDecoding, ReducedToTheSmallestScaleThatStillFills)
{
    EXPECT_EQ(reducedJpegEighths(8000, 6000, 1000, 750), 1u);
    EXPECT_EQ(reducedJpegEighths(8000, 6000, 1001, 750), 2u);
    EXPECT_EQ(reducedJpegEighths(8000, 6000, 2000, 1500), 2u);
    EXPECT_EQ(reducedJpegEighths(8000, 6000, 2000, 1501), 3u);
    EXPECT_EQ(reducedJpegEighths(8000, 6000, 7001, 10), 8u);
    EXPECT_EQ(reducedJpegEighths(100, 70, 4096, 4096), 8u);  // never enlarged
    EXPECT_EQ(reducedJpegEighths(9, 9, 3, 3), 2u);           // sides round up: 9 × 1/8 gives 2, 9 × 2/8 gives 3

    const std::uint32_t width = 96;
    const std::uint32_t height = 64;
    const std::vector<std::uint8_t> jpeg = encode(bgr24Bitmap(width, height, test::gradientRgb(width, height)), 90);
    DecodedPicture whole;
    ASSERT_FALSE(decodeJpeg(jpeg, whole));
    DecodedArea full;
    ASSERT_FALSE(decodeJpegReduced(jpeg, width, height, full));
    ASSERT_EQ(full.bgr.size(), whole.bgr.size());
    EXPECT_TRUE(std::equal(full.bgr.data(), full.bgr.data() + full.bgr.size(), whole.bgr.data()));

    DecodedArea eighth;
    ASSERT_FALSE(decodeJpegReduced(jpeg, 12, 8, eighth));
    ASSERT_EQ(eighth.width, 12u);
    ASSERT_EQ(eighth.height, 8u);
    for (std::uint32_t by = 0; by < 8; ++by)
        for (std::uint32_t bx = 0; bx < 12; ++bx)
            for (std::size_t channel = 0; channel < 3; ++channel) {
                unsigned sum = 0;
                for (std::uint32_t y = by * 8; y < by * 8 + 8; ++y)
                    for (std::uint32_t x = bx * 8; x < bx * 8 + 8; ++x)
                        sum += whole.bgr.data()[(std::size_t{y} * width + x) * 3 + channel];
                const int pixel = eighth.bgr.data()[(std::size_t{by} * 12 + bx) * 3 + channel];
                EXPECT_NEAR(pixel, int(sum / 64), 12) << bx << ", " << by << " channel " << channel;
            }
}

// A stop asked for ends either decoding between rows, as a read error the caller tells apart by the
// progress.
TEST(PartialJpegDecoding, StopsWhenAsked)
{
    const std::vector<std::uint8_t> jpeg = encode(bgr24Bitmap(32, 32, test::busyRgb(32, 32)), 60);
    ConversionProgress progress;
    progress.requestStop();
    DecodedArea area;
    EXPECT_EQ(decodeJpegArea(jpeg, {0, 0, 32, 32}, area, &progress).kind, Failure::Kind::ReadError);
    EXPECT_EQ(decodeJpegReduced(jpeg, 4, 4, area, &progress).kind, Failure::Kind::ReadError);
}

}  // namespace
}  // namespace quorvanel
