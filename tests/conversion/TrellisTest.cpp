// --smallest: the trellis quantiser on its own (its DCT against the standard's formula, and its choice
// at the two ends of the rate: free symbols give the rounded values, dear ones give no AC value at
// all; the DC values of a row chosen together), and in the encoder: the same bytes for every thread
// count and stripe height, in every form, with its own luma table, decoded by djpeg without a warning,
// in fewer bytes than --optimize takes for the same error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "conversion/TPicture.h"
#include "conversion/jpeg/decoder/JpegDecoding.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/DcTrellis.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/jpeg/encoder/TrellisQuantiser.h"
#include "tests/conversion/StripeEncoding.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

// An 8 × 8 block of samples with a gradient, an edge and some texture.
std::array<std::array<std::uint8_t, 8>, 8> sampleBlock()
{
    std::array<std::array<std::uint8_t, 8>, 8> block{};
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x)
            block[y][x] = static_cast<std::uint8_t>((x < 5 ? 40 : 200) + 9 * y + (x * 7 + y * 13) % 11);
    return block;
}

std::array<const std::uint8_t*, 8> rowsOf(const std::array<std::array<std::uint8_t, 8>, 8>& block)
{
    std::array<const std::uint8_t*, 8> rows{};
    for (std::size_t y = 0; y < 8; ++y)
        rows[y] = block[y].data();
    return rows;
}

constexpr std::array<std::uint16_t, 64> someSteps = [] {
    std::array<std::uint16_t, 64> steps{};
    for (std::size_t i = 0; i < 64; ++i)
        steps[i] = static_cast<std::uint16_t>(3 + i % 8 + i / 8 * 2);
    return steps;
}();

TEST(TrellisQuantiser, TheDctIsTheStandardOne)
{
    const auto angle = [](std::size_t position, std::size_t frequency) {
        return static_cast<double>((2 * position + 1) * frequency) * std::numbers::pi / 16;
    };
    const auto block = sampleBlock();
    float coefficients[64];
    forwardDct(rowsOf(block).data(), 0, coefficients);
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t u = 0; u < 8; ++u) {
            double sum = 0;
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 8; ++x)
                    sum += (block[y][x] - 128.0) * std::cos(angle(x, u)) * std::cos(angle(y, v));
            const double expected =
                sum / 4 * (u == 0 ? 1 / std::numbers::sqrt2 : 1.0) * (v == 0 ? 1 / std::numbers::sqrt2 : 1.0);
            const std::size_t zigzag = static_cast<std::size_t>(
                std::find(naturalOrder.begin(), naturalOrder.end(), v * 8 + u) - naturalOrder.begin());
            EXPECT_NEAR(coefficients[zigzag], expected, 1e-3) << "u " << u << ", v " << v;
        }
}

TEST(TrellisQuantiser, FreeSymbolsGiveTheRoundedValuesAndDearOnesNoAcValue)
{
    const auto block = sampleBlock();
    float coefficients[64];
    forwardDct(rowsOf(block).data(), 0, coefficients);
    std::int16_t rounded[64];
    for (std::size_t k = 0; k < 64; ++k) {
        const std::size_t i = naturalOrder[k];
        rounded[i] = static_cast<std::int16_t>(std::floor(coefficients[k] / someSteps[i] + 0.5F));
    }
    int nonZeroAc = 0;
    for (std::size_t i = 1; i < 64; ++i)
        nonZeroAc += rounded[i] != 0;
    ASSERT_GT(nonZeroAc, 5) << "the block must give the trellis a choice";

    AcRates free;
    std::int16_t out[64];
    DcCoefficient dc;
    const TrellisSteps steps = trellisStepsOf(someSteps.data());
    quantiseBlock(coefficients, steps, free, out, dc);
    EXPECT_TRUE(std::equal(out, out + 64, rounded)) << "no rate: each value the nearest";

    AcRates dear;
    dear.bits.fill(1e9F);
    dear.bits[0x00] = 0.0F;  // EOB
    quantiseBlock(coefficients, steps, dear, out, dc);
    EXPECT_EQ(out[0], rounded[0]) << "the DC value is always rounded";
    EXPECT_TRUE(std::all_of(out + 1, out + 64, [](std::int16_t value) { return value == 0; }));
}

// A row of DC coefficients that round to 10 and 11 by turns (each difference costs a code and a bit),
// apart from one jump of some twenty steps that no neighbouring value can hide.
TEST(TrellisQuantiser, DcValuesAlongARowCodeSmallDifferencesAsNoneAndKeepTheRestRounded)
{
    std::vector<DcCoefficient> row;
    for (int i = 0; i < 12; ++i)
        row.push_back({i % 2 == 0 ? 10.4F : 10.6F, 4.0F});
    row.push_back({31.4F, 4.0F});
    row.push_back({31.6F, 4.0F});
    DcRates rates;
    for (std::size_t size = 0; size < rates.bits.size(); ++size)
        rates.bits[size] = 2.0F + 2.0F * static_cast<float>(size);
    std::vector<std::int16_t> values(row.size());
    std::vector<std::uint8_t> paths(row.size() * dcChoices);

    chooseDcValues(row, rates, values, paths);
    const std::vector<std::int16_t> flat(values.begin(), values.begin() + 12);
    EXPECT_TRUE(flat == std::vector<std::int16_t>(12, 10) || flat == std::vector<std::int16_t>(12, 11));
    EXPECT_EQ(values[12], values[13]) << "31.4 and 31.6 code as one value";
    EXPECT_TRUE(values[12] == 31 || values[12] == 32);

    DcRates free;
    chooseDcValues(row, free, values, paths);
    for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(values[i], static_cast<int>(std::floor(row[i].inSteps + 0.5F))) << "no rate: block " << i;
}

// A picture with smooth areas, edges and texture, of a size that leaves partial MCUs on the right and
// at the bottom.
std::vector<std::uint8_t> photoLikeRgb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rgb[(std::size_t{y} * width + x) * 3];
            const double wave = 60 * std::sin(x / 7.0) * std::cos(y / 11.0);
            const int grain = static_cast<int>((x * 2654435761u ^ y * 40503u) % 23) - 11;
            pixel[0] = static_cast<std::uint8_t>(std::clamp(120 + wave + grain + (x > width / 2 ? 60 : 0), 0.0, 255.0));
            pixel[1] = static_cast<std::uint8_t>(std::clamp(100 + y * 120.0 / height + grain, 0.0, 255.0));
            pixel[2] = static_cast<std::uint8_t>(std::clamp(160 - wave / 2 + grain, 0.0, 255.0));
        }
    return rgb;
}

// The mean squared error of a JPEG file's pixels against `rgb`, over the three channels.
double squaredErrorOf(const Bytes& jpeg, const std::vector<std::uint8_t>& rgb)
{
    const std::vector<std::uint8_t> decoded = test::rgbOf(decodeJpegBitmap(jpeg));
    double sum = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i)
        sum += (decoded[i] - rgb[i]) * (decoded[i] - rgb[i]);
    return sum / static_cast<double>(rgb.size());
}

// The bytes --optimize takes for an error no lower than `error`: at the highest quality whose error is
// that or more, found by halving (the error falls as the quality rises).
std::size_t optimizedBytesAtError(const TBitmap& bitmap, JpegSettings settings, const std::vector<std::uint8_t>& rgb,
                                  double error)
{
    int low = 1;  // the highest quality known to give `error` or more, or 1
    int high = 101;
    while (high - low > 1) {
        settings.quality = static_cast<std::uint8_t>((low + high) / 2);
        (squaredErrorOf(test::encodedInStripes(bitmap, settings, {.threads = 2}), rgb) >= error ? low : high) =
            settings.quality;
    }
    settings.quality = static_cast<std::uint8_t>(low);
    return test::encodedInStripes(bitmap, settings, {.threads = 2}).size();
}

// The luma's quantisation step at the highest frequency, as the file's DQT segment for table 0 gives it
// (8-bit steps: the step at zigzag position 63 is the segment's 65th byte).
int highestLumaStep(const Bytes& jpeg)
{
    for (const test::JpegSegment& segment : test::segmentsBeforeScan(jpeg))
        if (segment.marker == 0xDB && segment.payload.size() >= 65 && segment.payload[0] == 0)
            return segment.payload[64];
    return -1;
}

TEST(SmallestEncoding, TheSameBytesOnAnyThreadsDecodedWithoutWarningFewerThanOptimizeTakesForItsError)
{
    if (!stripeEncoderBuilt())
        GTEST_SKIP() << "built without the stripe encoder: --smallest rounds, as --optimize does";
    TempDir folder;
    const std::string plainBmp = folder.file("plain.bmp");
    constexpr std::uint32_t width = 203;
    constexpr std::uint32_t height = 141;
    const std::vector<std::uint8_t> rgb = photoLikeRgb(width, height);
    test::writePlainBmp24(plainBmp, width, height, rgb);
    TPicture holder;
    holder.LoadFromFile(plainBmp);
    const TBitmap bitmap = holder.Bitmap();

    struct Form {
        const char* name;
        JpegSettings settings;
    };
    const Form forms[] = {
        {"2x2", {}},
        {"2x1", {.lumaSamplingH = 2, .lumaSamplingV = 1}},
        {"1x1", {.lumaSamplingH = 1, .lumaSamplingV = 1}},
        {"grey", {.grayscale = true}},
        {"progressive", {.progressive = true}},
    };
    for (const Form& form : forms)
        for (const int quality : {20, 75, 95}) {
            SCOPED_TRACE(std::string(form.name) + ", quality " + std::to_string(quality));
            JpegSettings smallest = form.settings;
            smallest.quality = static_cast<std::uint8_t>(quality);
            smallest.optimize = true;
            JpegSettings optimized = smallest;
            smallest.smallest = true;

            // The values chosen while counting are kept for coding (all of them here), or, beyond the
            // budget, chosen again: none kept, or those of a few stripes (each takes 64 KiB at first).
            const Bytes reference = test::encodedInStripes(bitmap, smallest, {.threads = 1});
            // Its own luma table, 16 at the highest frequency (the standard's 99), at 1.5 times the
            // quality's scaling.
            const int scaling = quality < 50 ? 5000 / quality : 200 - 2 * quality;
            EXPECT_EQ(highestLumaStep(reference), std::clamp((16 * ((scaling * 15 + 5) / 10) + 50) / 100, 1, 255));
            for (const StripePlan plan : {StripePlan{1, 1}, StripePlan{3, 1}, StripePlan{3, 2}, StripePlan{2, 0},
                                          StripePlan{2, 1, 0}, StripePlan{3, 1, std::size_t{200} << 10}})
                EXPECT_EQ(test::encodedInStripes(bitmap, smallest, plan), reference)
                    << plan.threads << " threads, stripes of " << plan.mcuRowsPerStripe << " MCU rows, "
                    << plan.chosenValueBytes << " bytes for the chosen values";
            // Fewer bytes than the rounded values with the standard tables at no less error. A DC value put
            // in the wrong block, or off by more than a step or so, shows as an error that --optimize
            // reaches at a far lower quality, in fewer bytes.
            EXPECT_LT(reference.size(), optimizedBytesAtError(bitmap, optimized, rgb, squaredErrorOf(reference, rgb)));

            const std::string jpeg = folder.file(std::string(form.name) + ".jpg");
            test::writeFileBytes(jpeg, reference);
            EXPECT_EQ(test::djpegComplaints(jpeg), "");
        }
}

}  // namespace
}  // namespace quorvanel
