// A conversion's progress and stop: every form counts each of its rows once (twice for a picture decoded
// into a raster while it loads: decoded, then encoded), and a stop asked for in the middle of the work
// ends it between rows as stopped, not failed, on one thread and on several, leaving an earlier
// destination as it was and no temporary file. The stop is asked for by the source itself when a given
// part of it is first read, so that it lands at a known point: while coded data is read to be decoded,
// or once the encoder reads the first stored rows (inside the JPEG library's calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

constexpr std::uint32_t width = 64;
constexpr std::uint32_t height = 256;  // 16 MCU rows: several stripes on two threads

Bytes storedPicture()
{
    std::vector<Bytes> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        Bytes& row = rows.emplace_back();
        for (std::uint32_t x = 0; x < width; ++x)
            row.insert(row.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y), 128});
    }
    return BmpBuilder().size(width, height).bits(24).rows(rows).build();
}

Bytes rle8Picture()
{
    Bytes data;
    for (std::uint32_t y = 0; y < height; ++y)
        // A run of the whole row, then the end of the line.
        data.insert(data.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(y % 2), 0, 0});
    data.insert(data.end(), {0, 1});  // end of bitmap
    return BmpBuilder()
        .size(width, height)
        .bits(8)
        .compression(BmpBuilder::BI_RLE8)
        .palette({0x102030, 0xF0E0D0})
        .pixels(data)
        .build();
}

// Every row one white run of 64 pixels: the make-up code for 64 (11011), then the terminating code for
// 0 (00110101), most significant bit first.
Bytes huffman1DPicture()
{
    static_assert(width == 64);
    std::string bits;
    for (std::uint32_t y = 0; y < height; ++y)
        bits += "1101100110101";
    Bytes data((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        data[i / 8] |= static_cast<std::uint8_t>((bits[i] - '0') << (7 - i % 8));
    return BmpBuilder()
        .headerSize(64)
        .size(width, height)
        .bits(1)
        .compression(BmpBuilder::BCA_HUFFMAN1D)
        .palette({0xFFFFFF, 0})
        .pixels(data)
        .build();
}

Bytes jpegOf(const Bytes& bmp)
{
    TPicture holder;
    holder.loadFromData(sharedBytes(bmp));
    TJPEGImage jpeg = encoderForPicture(holder, {.jpeg = atQuality(90)});
    jpeg.Compress();
    return {jpeg.encodedData().begin(), jpeg.encodedData().end()};
}

Bytes embeddedJpegPicture()
{
    return BmpBuilder()
        .size(width, height)
        .bits(0)
        .compression(BmpBuilder::BI_JPEG)
        .pixels(jpegOf(storedPicture()))
        .build();
}

// A source that is not held in memory (so stored rows are read from it in chunks as the encoder asks for
// them) and asks `progress` for a stop the first time it is read at `stopFrom` or beyond.
class StopOnRead final : public ByteSource {
public:
    StopOnRead(Bytes bytes, std::uint64_t stopFrom, ConversionProgress& progress)
            : bytes_(std::move(bytes)), stopFrom_(stopFrom), progress_(progress)
    { }

    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override
    {
        if (offset > bytes_.size() || into.size() > bytes_.size() - offset)
            return false;
        if (offset >= stopFrom_)
            progress_.requestStop();
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }

private:
    Bytes bytes_;
    std::uint64_t stopFrom_;
    ConversionProgress& progress_;
};

struct Form {
    std::string name;
    std::function<Bytes()> file;
    std::uint64_t stopFrom;  // where reading the source asks for the stop
    unsigned threads;
    bool decodedWhileLoading;

    friend void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }
};

const std::vector<Form>& forms()
{
    static const std::vector<Form> all{
        // Past the 54 bytes of headers: the encoder's first chunk of rows.
        {"StoredRowsOnOneThread", storedPicture, 54, 1, false},
        {"StoredRowsInStripes", storedPicture, 54, 2, false},
        {"Rle8", rle8Picture, 54, 1, true},
        {"Huffman1D", huffman1DPicture, 54, 1, true},
        {"EmbeddedJpeg", embeddedJpegPicture, 54, 1, true},
        // A JPEG source reads its header at once; its rows are decoded as the encoder reads them.
        {"JpegSource", [] { return jpegOf(storedPicture()); }, 0, 2, false},
    };
    return all;
}

class ProgressOfEveryForm : public testing::TestWithParam<Form> { };

TEST_P(ProgressOfEveryForm, FinishedWorkHasCountedEveryRowOnce)
{
    const Form& form = GetParam();
    TempDir folder;
    const std::string source = folder.file(form.name == "JpegSource" ? "picture.jpg" : "picture.bmp");
    test::writeFileBytes(source, form.file());
    ConversionProgress progress;
    const RunSettings run{.threads = form.threads, .progress = &progress};

    TPicture holder;
    convertirBMPJPEG(holder, source, folder.file("picture.out.jpg"), {.jpeg = atQuality(60)}, run);

    const std::uint64_t rows = form.decodedWhileLoading ? 2 * height : height;
    EXPECT_EQ(progress.rowsExpected(), rows);
    EXPECT_EQ(progress.rowsDone(), rows);
    EXPECT_EQ(progress.fraction(), 1.0);
}

TEST_P(ProgressOfEveryForm, StopInTheMiddleEndsStoppedAndLosesNothing)
{
    const Form& form = GetParam();
    TempDir folder;
    const std::string destination = folder.file("picture.jpg");
    test::writeFileBytes(destination, test::earlierContent);
    ConversionProgress progress;
    const RunSettings run{.threads = form.threads, .progress = &progress};

    TPicture holder;
    EXPECT_THROW(
        {
            holder.loadFromData(std::make_shared<const StopOnRead>(form.file(), form.stopFrom, progress), std::nullopt,
                                &progress);
            encoderForPicture(holder, {.jpeg = atQuality(60)}, run).SaveToFile(destination);
        },
        ConversionStopped);

    EXPECT_TRUE(progress.stopRequested());
    EXPECT_LT(progress.rowsDone(), progress.rowsExpected()) << "the work ended before its end";
    EXPECT_EQ(test::readFileBytes(destination), test::earlierContent);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.jpg"});
}

INSTANTIATE_TEST_SUITE_P(Progress, ProgressOfEveryForm, testing::ValuesIn(forms()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// Rows of one grey level held in memory, that ask `progress` for a stop as they hand out the last row.
class StopAtLastRow final : public StoredRows {
public:
    StopAtLastRow(std::uint32_t rowBytes, ConversionProgress& progress) : row_(rowBytes, 0x80), progress_(progress) { }

    std::unique_ptr<StoredRowReader> reader(std::uint32_t /*firstRow*/, std::uint32_t /*endRow*/) const override
    {
        return std::make_unique<Reader>(*this);
    }

private:
    class Reader final : public StoredRowReader {
    public:
        explicit Reader(const StopAtLastRow& rows) : rows_(rows) { }
        bool row(std::uint32_t rowFromTop, std::span<const std::uint8_t>& stored) noexcept override
        {
            if (rowFromTop == height - 1)
                rows_.progress_.requestStop();
            stored = rows_.row_;
            return true;
        }
        Failure failure() const noexcept override { return {}; }

    private:
        const StopAtLastRow& rows_;
    };

    Bytes row_;
    ConversionProgress& progress_;
};

// A stop asked for once the encoder has every row still ends the conversion as stopped and leaves the
// destination as it was: seen in the passes a progressive file and tables made by the library take
// after the last row, or at last before the file takes the destination's place.
TEST(Progress, StopAfterTheLastRowLeavesTheDestinationAlone)
{
    struct Case {
        const char* name;
        JpegSettings jpeg;
        unsigned threads;
    };
    const Case cases[] = {
        {"baseline", atQuality(60), 1},
        {"baseline in stripes", atQuality(60), 2},
        {"progressive", {.quality = 60, .progressive = true}, 1},
        {"optimized", {.quality = 60, .optimize = true}, 1},
    };
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.topDown = true;
    layout.stride = std::size_t{width} * 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string destination = folder.file("picture.jpg");
        test::writeFileBytes(destination, test::earlierContent);
        ConversionProgress progress;
        TJPEGImage jpeg;
        jpeg.setSettings(c.jpeg);
        jpeg.setThreads(c.threads);
        jpeg.setProgress(&progress);
        jpeg.Assign(TBitmap(layout, std::make_shared<const StopAtLastRow>(layout.stride, progress)));

        EXPECT_THROW(jpeg.SaveToFile(destination), ConversionStopped);
        EXPECT_EQ(test::readFileBytes(destination), test::earlierContent);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.jpg"});
    }
}

TEST(Progress, StopAskedForBeforeTheConversionLeavesTheDestinationAlone)
{
    TempDir folder;
    const std::string source = folder.file("picture.bmp");
    const std::string destination = folder.file("picture.jpg");
    test::writeFileBytes(source, storedPicture());
    test::writeFileBytes(destination, test::earlierContent);
    ConversionProgress progress;
    progress.requestStop();
    TPicture holder;
    EXPECT_THROW(convertirBMPJPEG(holder, source, destination, {.jpeg = atQuality(60)}, {.progress = &progress}),
                 ConversionStopped);
    EXPECT_EQ(test::readFileBytes(destination), test::earlierContent);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"picture.bmp", "picture.jpg"}));
}

}  // namespace
}  // namespace quorvanel
