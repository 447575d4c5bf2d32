// One picture encoded in stripes on several threads must give, byte for byte, the file cjpeg writes for
// the same pixels: over the shared suite and pictures of every awkward size, in colour and in grey (whose
// MCU rows are 8 pixel rows, not 16), in stripes of one and two MCU rows (so that most stripe joints,
// partial last stripes and partial right-hand MCUs are crossed), at low, middle and high quality. A
// progressive file, which is not cut into stripes, is the same on many threads. The pieces the joint is
// made of (the bit joiner, the Huffman codes) are pinned on their own where a fault would be rare in
// real pictures.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/TPicture.h"
#include "conversion/bmp/BitmapReader.h"
#include "conversion/jpeg/encoder/BitJoiner.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/HuffmanCoder.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/model/ByteSink.h"
#include "conversion/model/ProcessorCount.h"
#include "tests/conversion/StripeEncoding.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/BmpSuite.h"
#ifndef _WIN32
#include "tests/support/ChildProcess.h"
#endif
#include "tests/support/Cjpeg.h"
#include "tests/support/Pictures.h"
#include "tests/support/PngImage.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

constexpr int qualities[] = {1, 60, 100};
constexpr std::uint32_t smallStripes[] = {1, 2};  // MCU rows a stripe
constexpr unsigned threads = 3;

Bytes encodeInStripes(const TBitmap& bitmap, int quality, StripePlan plan,
                      const test::NamedJpegForm& form = test::baselineForm())
{
    return test::encodedInStripes(bitmap, form.at(quality), plan);
}

TBitmap loadBitmap(TPicture& holder, const std::string& path)
{
    holder.LoadFromFile(path);
    return holder.Bitmap();
}

// --- A fault in one stripe of many ---------------------------------------------------------------------

// A picture whose rows from `failingRow` on cannot be had, as a file that cannot be read there or has
// shrunk: its readers hand out the rows above and then a null row with a read failure.
class FailingRows final : public ScanlineSource {
public:
    FailingRows(const ScanlineSource& picture, std::uint32_t failingRow)
            : picture_(picture), failingRow_(failingRow) { }

    std::uint32_t width() const noexcept override { return picture_.width(); }
    std::uint32_t height() const noexcept override { return picture_.height(); }
    ScanlineLayout layout() const noexcept override { return picture_.layout(); }
    std::unique_ptr<ScanlineReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override
    {
        return std::make_unique<Reader>(picture_.reader(firstRow, endRow), failingRow_);
    }

private:
    class Reader final : public ScanlineReader {
    public:
        Reader(std::unique_ptr<ScanlineReader> rows, std::uint32_t failingRow)
                : rows_(std::move(rows)), failingRow_(failingRow)
        { }
        const std::uint8_t* row(std::uint32_t rowFromTop) noexcept override
        {
            return rowFromTop >= failingRow_ ? nullptr : rows_->row(rowFromTop);
        }
        Failure failure() const noexcept override { return {Failure::Kind::ReadError}; }

    private:
        std::unique_ptr<ScanlineReader> rows_;
        std::uint32_t failingRow_;
    };

    const ScanlineSource& picture_;
    std::uint32_t failingRow_;
};

// Output that holds `room` bytes and no more, as a file on a disk that fills.
class FillingSink final : public ByteSink {
public:
    explicit FillingSink(std::size_t room) : room_(room) { }
    std::span<std::uint8_t> reserve(std::size_t size) noexcept override
    {
        if (used_ + size > room_)
            return {};
        bytes_.resize(used_ + size);
        return {bytes_.data() + used_, size};
    }
    void commit(std::size_t size) noexcept override { used_ += size; }

private:
    std::size_t room_;
    std::size_t used_ = 0;
    Bytes bytes_;
};

// A 64 × 480 picture in 30 stripes of one MCU row on three threads: a read failure or a full output
// part-way, in a stripe neither the first nor the last (so on a thread of its own, with stripes before
// it already coded and joined and stripes after it under way), fails the whole encoding, and a picture
// encoded into memory is left as it was.
TEST(StripeEncoder, AFaultInAnyOneStripeFailsTheWholePicture)
{
    if (!stripeEncoderBuilt())
        GTEST_SKIP() << "built without the stripe encoder: every encoding here is on one thread";
    std::vector<std::vector<std::uint8_t>> rows(480, std::vector<std::uint8_t>(64 * 3));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            rows[y][x] = static_cast<std::uint8_t>(x * 3 + y * 5);
    const TBitmap bitmap = readBitmap(sharedBytes(BmpBuilder().size(64, 480).rows(rows).build()));
    const BitmapScanlines picture(bitmap);
    const StripePlan plan{.threads = threads, .mcuRowsPerStripe = 1};
    // With tables made for the picture, a read failure comes while the symbols are counted.
    for (const JpegSettings settings : {JpegSettings{.quality = 90}, JpegSettings{.quality = 90, .optimize = true}}) {
        SCOPED_TRACE(settings.optimize ? "optimized" : "standard tables");
        ByteBuffer whole;
        ASSERT_EQ(encodePictureOnThreads(picture, settings, plan, whole).kind, Failure::Kind::None);

        for (const std::uint32_t failingRow : {16u * 7, 16u * 19 + 5}) {
            const FailingRows failing(picture, failingRow);
            ByteBuffer out = ByteBuffer::uninitialised(3);
            std::fill_n(out.data(), 3, std::uint8_t{7});
            EXPECT_EQ(encodePictureOnThreads(failing, settings, plan, out).kind, Failure::Kind::ReadError)
                << "rows fail from " << failingRow;
            EXPECT_EQ(Bytes(out.data(), out.data() + out.size()), Bytes(3, 7)) << "rows fail from " << failingRow;
        }
        for (const std::size_t room : {whole.size() / 3, whole.size() - 10}) {
            FillingSink full(room);
            EXPECT_EQ(encodePictureOnThreads(picture, settings, plan, full).kind, Failure::Kind::OutputCannotGrow)
                << "room for " << room << " of " << whole.size() << " bytes";
        }
    }
}

// A picture of one grey, every row handed out from one buffer: as large as it is, it costs nothing to read.
class GreyRows final : public ScanlineSource {
public:
    GreyRows(std::uint32_t width, std::uint32_t height) : row_(std::size_t{width} * 3, 0x80), height_(height) { }

    std::uint32_t width() const noexcept override { return static_cast<std::uint32_t>(row_.size() / 3); }
    std::uint32_t height() const noexcept override { return height_; }
    ScanlineLayout layout() const noexcept override { return ScanlineLayout::Bgr; }
    std::unique_ptr<ScanlineReader> reader(std::uint32_t, std::uint32_t) const override
    {
        return std::make_unique<Reader>(row_);
    }

private:
    class Reader final : public ScanlineReader {
    public:
        explicit Reader(const std::vector<std::uint8_t>& row) : row_(row) { }
        const std::uint8_t* row(std::uint32_t) noexcept override { return row_.data(); }

    private:
        const std::vector<std::uint8_t>& row_;
    };

    std::vector<std::uint8_t> row_;
    std::uint32_t height_;
};

#ifndef _WIN32  // an address-space limit for a child process is Linux's (rlimit)
// Tables made for the picture are counted stripe by stripe, and no compressor holds the coefficients of
// the whole picture (some 12 GiB for the largest the library takes): under an address space of 2 GiB,
// counting reads the largest picture's rows until they fail.
TEST(StripeEncoder, CountingSymbolsHoldsNoCoefficientsOfTheWholePicture)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    if (!stripeEncoderBuilt())
        GTEST_SKIP() << "built without the stripe encoder: the library makes the tables from every coefficient";
    const test::ChildOutcome outcome = test::runInChild(
        [] {
            const rlimit twoGiB{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
            if (::setrlimit(RLIMIT_AS, &twoGiB) != 0)
                return std::string("cannot limit the address space");
            const GreyRows largest(jpegMaxDimension(), jpegMaxDimension());
            const FailingRows failing(largest, 64);
            ByteBuffer out;
            const Failure status =
                encodePictureOnThreads(failing, JpegSettings{.optimize = true}, {.threads = threads}, out);
            return "failure kind " + std::to_string(static_cast<int>(status.kind)) + ", library code " +
                   std::to_string(status.libraryCode);
        },
        false);
    ASSERT_TRUE(outcome.text) << outcome.whyNot;
    EXPECT_EQ(*outcome.text,
              "failure kind " + std::to_string(static_cast<int>(Failure::Kind::ReadError)) + ", library code 0");
}
#endif

class SuiteInStripesMatchesCjpeg : public testing::TestWithParam<test::SuitePicture> { };

TEST_P(SuiteInStripesMatchesCjpeg, InStripesOfOneAndTwoMcuRows)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    const auto& picture = GetParam();
    TempDir folder;
    const auto reference = readPng(test::suitePath(picture.reference));
    const std::string plainBmp = folder.file("reference.bmp");
    test::writePlainBmp24(plainBmp, reference.width, reference.height, reference.rgb);
    TPicture holder;
    const TBitmap bitmap = loadBitmap(holder, test::suitePath(picture.bmp));

    for (const int quality : qualities) {
        const Bytes expected = test::cjpegBytes(plainBmp, quality);
        for (const std::uint32_t mcuRows : smallStripes) {
            SCOPED_TRACE("quality " + std::to_string(quality) + ", stripes of " + std::to_string(mcuRows) +
                         " MCU rows");
            EXPECT_EQ(encodeInStripes(bitmap, quality, {threads, mcuRows}), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, SuiteInStripesMatchesCjpeg, testing::ValuesIn(test::suitePictures()),
                         [](const auto& paramInfo) { return test::suiteTestName(paramInfo.param); });

// Writes busy pixels (large coefficients, long codes and many 0xFF bytes in the coded data) as a plain
// BMP, loads it as the converter would, and compares every stripe plan given with cjpeg, in `form`.
void expectStripesMatchCjpeg(std::uint32_t width, std::uint32_t height, const std::vector<StripePlan>& plans,
                             const test::NamedJpegForm& form = test::baselineForm())
{
    TempDir folder;
    const std::string plainBmp = folder.file("plain.bmp");
    test::writePlainBmp24(plainBmp, width, height, test::busyRgb(width, height));
    TPicture holder;
    const TBitmap bitmap = loadBitmap(holder, plainBmp);
    for (const int quality : qualities) {
        const Bytes expected = test::cjpegBytes(plainBmp, quality, form);
        for (const StripePlan& plan : plans) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", quality " +
                         std::to_string(quality) + ", " + std::to_string(plan.threads) + " threads, stripes of " +
                         std::to_string(plan.mcuRowsPerStripe) + " MCU rows, " + form.name);
            EXPECT_EQ(encodeInStripes(bitmap, quality, plan, form), expected);
        }
    }
}

TEST(StripeEncoder, EveryAwkwardSizeMatchesCjpeg)
{
    // Widths that leave a partial MCU at the right; heights of one row, of just under, just at and just
    // over one and two MCU rows (of either height), and one with a partial last stripe of 2 rows.
    // Forms whose MCU is 16 rows high, 8 rows high, and one whose tables are made from the counts of
    // every stripe, the DC differences between stripes among them.
    for (const auto* form : {&test::baselineForm(), &test::otherJpegForm("grey"), &test::otherJpegForm("2x1"),
                             &test::otherJpegForm("optimized")})
        for (const std::uint32_t width : {1u, 16u, 17u, 31u})
            for (const std::uint32_t height : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 50u})
                expectStripesMatchCjpeg(width, height, {{threads, 1}, {threads, 2}}, *form);
}

TEST(StripeEncoder, StripesChosenForThePictureMatchCjpeg)
{
    expectStripesMatchCjpeg(700, 437, {{2, 0}, {5, 0}, {64, 0}});
    for (const auto& form : test::otherJpegForms())
        expectStripesMatchCjpeg(700, 437, {{5, 0}}, form);
}

TEST(StripeEncoder, OneThreadOrAFallbackBuildGivesTheSameBytes)
{
    if (!stripeEncoderBuilt())
        GTEST_SKIP() << "built without the stripe encoder: every encoding here is on one thread";
    expectStripesMatchCjpeg(40, 70, {{1, 1}, {threads, 1}});
    // Tables made for the picture are counted in stripes on one thread too, and coded by the library.
    expectStripesMatchCjpeg(40, 70, {{1, 1}, {1, 0}, {threads, 1}}, test::otherJpegForm("optimized"));
}

// The bits of a joined stream, given as strings of '0' and '1' per piece, and the bytes they make.
struct JoinCase {
    const char* name;
    std::vector<std::string> pieces;
    Bytes expected;
};

Bytes bitsToBytes(const std::string& bits)
{
    Bytes bytes((bits.size() + 7) / 8 + 8, 0xA5);  // bits past the count must be ignored, whatever they are
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (i % 8));
        bytes[i / 8] = bits[i] == '1' ? bytes[i / 8] | mask : bytes[i / 8] & ~mask;
    }
    return bytes;
}

TEST(BitJoiner, StuffsEveryFFOfTheJoinedStreamAndPadsWithOnes)
{
    const std::string ones64(64, '1');
    const std::vector<JoinCase> cases{
        {"whole FF byte", {"11111111"}, {0xFF, 0x00}},
        {"FF made of two pieces", {"1111", "1111"}, {0xFF, 0x00}},
        {"padding with ones", {"101"}, {0xBF}},
        {"padding that completes FF", {"1111111"}, {0xFF, 0x00}},
        {"nothing to pad", {"10000001"}, {0x81}},
        {"word after one bit",
         {"0", ones64},
         {0x7F, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
        {"empty pieces", {"", "1100", "", "0011"}, {0xC3}},
        {"word then tail at an offset",
         {"101", std::string(60, '0') + "1111", "11"},
         {0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x00}},
    };
    for (const auto& joinCase : cases) {
        MemorySink sink(16);
        BitJoiner joiner(sink);
        for (const std::string& piece : joinCase.pieces)
            ASSERT_TRUE(joiner.append(bitsToBytes(piece), piece.size()));
        ASSERT_TRUE(joiner.finish());
        const ByteBuffer written = sink.take();
        EXPECT_EQ(Bytes(written.data(), written.data() + written.size()), joinCase.expected) << joinCase.name;
    }
}

TEST(HuffmanCode, MakesTheStandardCodesAndRefusesAnAllOnesCode)
{
    // Table K.3, the luminance DC table: two-bit code 00 for category 0, then 010, 011, 100, 101, 110,
    // 1110, 11110, ...
    std::array<std::uint8_t, 17> counts{0, 0, 1, 5, 1, 1, 1, 1, 1, 1};
    std::array<std::uint8_t, 256> symbols{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    HuffmanCode code;
    ASSERT_TRUE(makeHuffmanCode(counts, symbols, code));
    EXPECT_EQ(code.length[0], 2);
    EXPECT_EQ(code.code[0], 0b00);
    EXPECT_EQ(code.length[5], 3);
    EXPECT_EQ(code.code[5], 0b110);
    EXPECT_EQ(code.length[11], 9);
    EXPECT_EQ(code.code[11], 0b111111110);

    // Two codes of one bit: the second would be "1", all ones.
    std::array<std::uint8_t, 17> allOnes{0, 2};
    EXPECT_FALSE(makeHuffmanCode(allOnes, symbols, code));
}

#ifdef _WIN32
TEST(ProcessorCount, CountsOnlyTheProcessorsOfTheAffinityMask)
{
    const HANDLE process = ::GetCurrentProcess();
    DWORD_PTR original = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(process, &original, &system));
    const DWORD_PTR first = original & (~original + 1);  // its lowest processor
    ASSERT_TRUE(::SetProcessAffinityMask(process, first));
    const unsigned confined = usableProcessors();
    ::SetProcessAffinityMask(process, original);

    EXPECT_EQ(confined, 1u);
    EXPECT_EQ(usableProcessors(), static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(original))));
}
#else
TEST(ProcessorCount, CountsOnlyTheProcessorsThisThreadMayRunOn)
{
    cpu_set_t original;
    ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);
    std::size_t first = 0;
    while (!CPU_ISSET(first, &original))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned confined = usableProcessors();
    ::sched_setaffinity(0, sizeof original, &original);

    EXPECT_EQ(confined, 1u);
    EXPECT_EQ(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&original)));
}
#endif

}  // namespace
}  // namespace quorvanel
