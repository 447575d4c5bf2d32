// --target-size: the highest quality that fits, held against the size of every quality (which does not
// always grow with it); a source decoded once for the whole search; and one picture held, not two.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/TargetSize.h"
#include "tests/cli/CommandHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::runCommand;
using test::TempDir;

struct PictureCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgb;
};

std::vector<std::uint8_t> flatRgb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 90;
        rgb[i + 1] = 120;
        rgb[i + 2] = 200;
    }
    return rgb;
}

// The JPEG's size at `quality` as -n says it; none when the source failed.
std::uint64_t dryRunSize(const std::vector<std::string>& options, int quality, const std::string& source)
{
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-n", "-q", std::to_string(quality), source});
    const test::CommandRun run = runCommand(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return std::stoull(run.out.substr(run.out.find(": ") + 2));
}

// Over small pictures (flat ones, where sizes dip as the quality rises, among them) and both kinds of
// tables: for targets at and just under the sizes of a spread of qualities, and under the smallest,
// the quality chosen is the highest of all 100 whose size fits, and the failure comes only when none does.
TEST(TargetSize, ChoosesTheHighestQualityThatFitsAmongAllHundred)
{
    TempDir folder;
    const std::vector<PictureCase> pictures{
        {"gradient", 300, 200, test::gradientRgb(300, 200)},
        {"flat", 300, 200, flatRgb(300, 200)},
        {"tiny flat", 8, 8, flatRgb(8, 8)},
        {"busy", 96, 64, test::busyRgb(96, 64)},
    };
    for (const PictureCase& picture : pictures) {
        const std::string source = folder.file(std::string(picture.name) + ".bmp");
        test::writePlainBmp24(source, picture.width, picture.height, picture.rgb);
        for (const std::vector<std::string>& options :
             std::vector<std::vector<std::string>>{{}, {"--standard-tables"}}) {
            std::map<int, std::uint64_t> sizes;
            std::uint64_t smallest = UINT64_MAX;
            for (int quality = 1; quality <= 100; ++quality) {
                sizes[quality] = dryRunSize(options, quality, source);
                smallest = std::min(smallest, sizes[quality]);
            }
            std::vector<std::uint64_t> targets{smallest - 1, smallest};
            for (const int quality : {1, 2, 5, 10, 20, 33, 50, 75, 90, 100}) {
                targets.push_back(sizes[quality]);
                targets.push_back(sizes[quality] - 1);
            }
            for (const std::uint64_t target : targets) {
                SCOPED_TRACE(std::string(picture.name) + ::testing::PrintToString(options) + ", at most " +
                             std::to_string(target) + " bytes");
                std::optional<int> truth;
                for (const auto& [quality, size] : sizes)
                    if (size <= target)
                        truth = quality;
                std::vector<std::string> arguments = options;
                arguments.insert(arguments.end(), {"-n", "--target-size=" + std::to_string(target), source});
                const test::CommandRun run = runCommand(arguments);
                if (truth) {
                    EXPECT_EQ(run.err, "");
                    EXPECT_EQ(run.out, source + ": " + std::to_string(sizes[*truth]) + " bytes at quality " +
                                           std::to_string(*truth) + "\n");
                } else {
                    EXPECT_EQ(run.out, "");
                    EXPECT_EQ(run.err, "quorvanel-convert: " + source + ": Does not fit in " + std::to_string(target) +
                                           " bytes: " + std::to_string(sizes[1]) + " bytes at quality 1.\n");
                }
            }
        }
    }
}

// Rows of a decoder, as a JPEG source's are (read from the top), counting the readers started: each is
// a decoding of the whole source.
class CountedDecoderRows final : public StoredRows {
public:
    CountedDecoderRows(std::vector<std::uint8_t> rows, std::size_t stride, int& decodings)
            : rows_(std::move(rows)), stride_(stride), decodings_(decodings)
    { }

    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t, std::uint32_t) const override
    {
        ++decodings_;
        return std::make_unique<Reader>(*this);
    }
    [[nodiscard]] bool sequential() const noexcept override { return true; }

private:
    class Reader final : public StoredRowReader {
    public:
        explicit Reader(const CountedDecoderRows& rows) : rows_(rows) { }
        bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
        {
            stored = std::span(rows_.rows_).subspan(rowFromTop * rows_.stride_, rows_.stride_);
            return true;
        }
        [[nodiscard]] Failure failure() const noexcept override { return {}; }

    private:
        const CountedDecoderRows& rows_;
    };

    std::vector<std::uint8_t> rows_;
    std::size_t stride_;
    int& decodings_;
};

// The search encodes several qualities of a picture whose rows come from a decoder, and decodes it once;
// its JPEG is the one the same pixels give at the quality chosen.
TEST(TargetSize, DecodesASourceOnceForTheWholeSearch)
{
    constexpr std::uint32_t width = 64;
    constexpr std::uint32_t height = 48;
    const BitmapLayout layout = topDownBgr24(width, height);
    const std::vector<std::uint8_t> pixels = test::busyRgb(width, height);  // as blue-green-red, the same test
    int decodings = 0;
    const TBitmap decoded(layout, std::make_shared<const CountedDecoderRows>(pixels, layout.stride, decodings));
    ByteBuffer copy = ByteBuffer::uninitialised(pixels.size());
    std::ranges::copy(pixels, copy.data());
    const TBitmap inMemory = test::bitmapOver(layout, std::move(copy));

    OutputSettings output;
    const auto sizeAt = [&](int quality) {
        output.jpeg.quality = static_cast<std::uint8_t>(quality);
        TJPEGImage jpeg = encoderForBitmap(inMemory, output);
        jpeg.Compress();
        return std::vector<std::uint8_t>(jpeg.encodedData().begin(), jpeg.encodedData().end());
    };
    const std::vector<std::uint8_t> at70 = sizeAt(70);
    FittingJpeg fitting = highestQualityWithin(decoded, output, {}, at70.size());
    EXPECT_EQ(decodings, 1);
    ASSERT_TRUE(fitting.jpeg);
    fitting.jpeg->Compress();
    const std::vector<std::uint8_t> chosen(fitting.jpeg->encodedData().begin(), fitting.jpeg->encodedData().end());
    EXPECT_EQ(chosen, sizeAt(fitting.jpeg->CompressionQuality()));
    EXPECT_GE(fitting.jpeg->CompressionQuality(), 70);
}

// A JPEG source turned a quarter is decoded whole while it loads: the search and the conversion share
// that one picture, so what converts within an address space without --target-size converts with it.
// Here a flat progressive 4096 × 4096 picture (48 MiB decoded, every quality within the target) under
// 128 MiB, which two of it do not fit.
TEST(TargetSize, HoldsOnePictureOfTheSource)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    TempDir folder;
    const std::string bmp = folder.file("flat.bmp");
    test::writePlainBmp24(bmp, 4096, 4096, flatRgb(4096, 4096));
    const std::string jpeg = folder.file("turned.jpg");
    test::writeFileBytes(jpeg, test::withExifOrientation(test::cjpegBytesWith(bmp, {"-progressive"}), 6));
    const auto limited = [] {
        constexpr rlim_t addressSpace = rlim_t{128} << 20;
        const rlimit limit{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--target-size=1M"}, {"--target-size=1M", "-"}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> arguments{"-o", folder.file("x.jpg")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const bool fromInput = options.size() == 2;
        if (!fromInput)
            arguments.push_back(jpeg);
        const test::ProgramResult result = test::runProgram(
            QUORVANEL_CONVERT_PROGRAM, {.arguments = arguments,
                                        .input = fromInput ? test::asText(test::readFileBytes(jpeg)) : std::string(),
                                        .inChild = limited});
        EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
    }
}

}  // namespace
}  // namespace quorvanel
