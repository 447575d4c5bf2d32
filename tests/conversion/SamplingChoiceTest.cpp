// --sample=auto: the chroma's sampling chosen for the picture, 2x2 for a photograph's slow colours and
// 1x1 for colour that changes from pixel to pixel (coloured text, line art). The choice is exactly the
// fixed sampling's file, in every form, on any number of threads, from 24 and 32-bit rows alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "conversion/TPicture.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/EncoderLimits.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "tests/conversion/StripeEncoding.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t width = 93;  // odd both ways: a column and a row outside every 2 × 2 group
constexpr std::uint32_t height = 61;

// width × height × 3 bytes, red first, each pixel from `colour(x, y)`.
template <typename Colour>
Bytes pictureOf(Colour colour)
{
    Bytes rgb;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::array<int, 3> pixel = colour(x, y);
            for (const int value : pixel)
                rgb.push_back(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
        }
    return rgb;
}

// Strokes one or two pixels wide in lines of glyph-high rows, as small text is.
bool stroke(std::uint32_t x, std::uint32_t y)
{
    return y % 11 < 7 && ((x + y / 11) % 5 == 0 || (y % 11 == 3 && x % 6 < 4) || (x * 7 + y * 3) % 13 == 0);
}

// Slow colours with a grain in their brightness, as a photograph's.
Bytes smoothPhoto()
{
    return pictureOf([](std::uint32_t x, std::uint32_t y) {
        const int grain = static_cast<int>((x * 2654435761u ^ y * 40503u) % 17) - 8;
        const double wave = 40 * std::sin(x / 13.0) * std::cos(y / 9.0);
        return std::array<int, 3>{static_cast<int>(140 + wave) + grain, static_cast<int>(100 + y) + grain,
                                  static_cast<int>(90 - wave / 2 + x / 2.0) + grain};
    });
}

Bytes redTextOnBlue()
{
    return pictureOf([](std::uint32_t x, std::uint32_t y) {
        return stroke(x, y) ? std::array<int, 3>{230, 20, 20} : std::array<int, 3>{20, 40, 200};
    });
}

Bytes blackTextOnWhite()
{
    return pictureOf([](std::uint32_t x, std::uint32_t y) {
        return stroke(x, y) ? std::array<int, 3>{10, 10, 10} : std::array<int, 3>{250, 250, 250};
    });
}

// Thin lines of saturated colours crossing on white.
Bytes lineArt()
{
    return pictureOf([](std::uint32_t x, std::uint32_t y) {
        if ((x + 2 * y) % 9 == 0)
            return std::array<int, 3>{220, 20, 60};
        if ((3 * x + 250 - y) % 14 == 0)
            return std::array<int, 3>{0, 90, 200};
        return std::array<int, 3>{255, 255, 255};
    });
}

TBitmap loaded(const Bytes& bmp)
{
    TPicture holder;
    holder.loadFromData(sharedBytes(bmp));
    return holder.Bitmap();
}

// The picture as a 24-bit file and as a 32-bit one (rows of blue, green, red, unused).
std::vector<std::pair<std::string, TBitmap>> formsOf(const Bytes& rgb)
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint32_t y = height; y-- > 0;) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = &rgb[(std::size_t{y} * width + x) * 3];
            row.insert(row.end(), {pixel[2], pixel[1], pixel[0], 0});
        }
        rows.push_back(std::move(row));
    }
    return {{"24-bit", loaded(test::plainBmp24(width, height, rgb))},
            {"32-bit", loaded(BmpBuilder()
                                  .size(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))
                                  .bits(32)
                                  .rows(rows)
                                  .build())}};
}

// The luma's sampling factors in the file's frame header: 0x22 for 2x2, 0x11 for 1x1.
int lumaSamplingOf(const Bytes& jpeg)
{
    for (const test::JpegSegment& segment : test::segmentsBeforeScan(jpeg))
        if (segment.marker == 0xC0 || segment.marker == 0xC2)
            return segment.payload.at(7);
    return -1;
}

struct ChoiceCase {
    const char* name;
    Bytes (*picture)();
    int quality;
    bool fullChroma;
};

TEST(SamplingChoice, EachPictureGetsTheFixedSamplingsFileInEveryFormOnAnyThreads)
{
    const ChoiceCase cases[] = {
        {"smooth photo", smoothPhoto, 60, false},
        {"smooth photo", smoothPhoto, 95, false},
        {"black text on white", blackTextOnWhite, 90, false},
        {"red text on blue", redTextOnBlue, 30, false},
        {"red text on blue", redTextOnBlue, 70, true},
        {"red text on blue", redTextOnBlue, 90, true},
        {"line art", lineArt, 85, true},
    };
    struct Form {
        const char* name;
        JpegSettings settings;
    };
    const Form encodings[] = {
        {"tables made for the picture", {.optimize = true}},
        {"standard tables", {}},
        {"smallest", {.optimize = true, .smallest = true}},
        {"progressive", {.progressive = true, .optimize = true}},
    };
    for (const ChoiceCase& c : cases)
        for (const auto& [form, bitmap] : formsOf(c.picture()))
            for (const Form& encoding : encodings) {
                SCOPED_TRACE(std::string(c.name) + " at quality " + std::to_string(c.quality) + ", " + form + ", " +
                             encoding.name);
                JpegSettings fixed = encoding.settings;
                fixed.quality = static_cast<std::uint8_t>(c.quality);
                fixed.lumaSamplingH = fixed.lumaSamplingV = c.fullChroma ? 1 : 2;
                JpegSettings chosen = encoding.settings;
                chosen.quality = fixed.quality;
                chosen.chooseSampling = true;

                const Bytes expected = test::encodedInStripes(bitmap, fixed, {.threads = 1});
                EXPECT_EQ(lumaSamplingOf(expected), c.fullChroma ? 0x11 : 0x22);
                for (const StripePlan plan : {StripePlan{1, 0}, StripePlan{3, 1}, StripePlan{2, 0}})
                    EXPECT_EQ(test::encodedInStripes(bitmap, chosen, plan), expected) << plan.threads << " threads";
            }
}

TEST(SamplingChoice, AGreyFileReadsNoRowMore)
{
    JpegSettings grey{.grayscale = true, .optimize = true};
    JpegSettings chosen = grey;
    chosen.chooseSampling = true;
    EXPECT_EQ(rowPassesFor(chosen), rowPassesFor(grey));
    JpegSettings colour{.optimize = true, .chooseSampling = true};
    EXPECT_EQ(rowPassesFor(colour), rowPassesFor(JpegSettings{.optimize = true}) + 1);
    const TBitmap bitmap = formsOf(redTextOnBlue()).front().second;
    EXPECT_EQ(test::encodedInStripes(bitmap, chosen, {.threads = 2}),
              test::encodedInStripes(bitmap, grey, {.threads = 2}));
}

// A progressive file holds the whole picture's coefficients: before the sampling is chosen, the memory a
// picture is granted is what its chroma at full resolution holds.
TEST(SamplingChoice, MemoryIsReckonedForTheChromaAtFullResolution)
{
    const JpegSettings chosen{.progressive = true, .chooseSampling = true};
    const JpegSettings fullChroma{.progressive = true, .lumaSamplingH = 1, .lumaSamplingV = 1};
    EXPECT_EQ(encoderPictureBytes(3000, 2000, chosen), encoderPictureBytes(3000, 2000, fullChroma));
}

}  // namespace
}  // namespace quorvanel
