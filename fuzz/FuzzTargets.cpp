// The fuzz targets' bodies. Big pictures are cheap to claim and slow to process, so the targets widen
// or encode every row only up to a pixel budget (a JPEG source is decoded whole whatever its size): beyond it they still read the file and touch a few
// rows, which keeps the fuzzers fast on the shapes that matter. What huge pictures cost is measured
// separately, by fuzz/measure-cost.sh.
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <vector>

#include "conversion/BitmapFile.h"
#include "conversion/ByteBuffer.h"
#include "conversion/Exceptions.h"
#include "conversion/jpeg/BitmapScanlines.h"
#include "conversion/jpeg/LibjpegBridge.h"
#include "conversion/bmp/RowExpander.h"
#include "conversion/jpeg/StripeEncoder.h"
#include "conversion/jpeg/TJPEGImage.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/png/PngBitmap.h"

namespace quorvanel::fuzz {
namespace {

constexpr std::uint64_t expandBudget = std::uint64_t{1} << 20;  // pixels widened in full by the reader target
constexpr std::uint64_t encodeBudget = std::uint64_t{1} << 20;  // pixels encoded by the conversion targets

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

std::shared_ptr<const ByteBuffer> copyInput(const std::uint8_t* data, std::size_t size)
{
    ByteBuffer buffer = ByteBuffer::uninitialised(size);
    std::copy_n(data, size, buffer.data());
    return std::make_shared<const ByteBuffer>(std::move(buffer));
}

std::uint64_t pixelCount(const TBitmap& bitmap)
{
    return std::uint64_t{bitmap.Width()} * bitmap.Height();
}

// Runs `body`; our own exceptions are answers, anything else thrown is a finding.
template <typename Body>
void guarded(Body body)
{
    try {
        body();
    } catch (const quorvanel::Exception&) {
    } catch (const std::exception& other) {
        std::fprintf(stderr, "fuzz finding: %s: %s\n", typeid(other).name(), other.what());
        std::abort();
    }
}

// Encodes `bitmap` into memory, in colour or grey, and checks the JPEG against it.
void encodeAndCheck(const TBitmap& bitmap, std::uint8_t quality, bool grayscale)
{
    const bool tooLargeForJpeg = bitmap.Width() > jpegMaxDimension() || bitmap.Height() > jpegMaxDimension();
    if (pixelCount(bitmap) > encodeBudget && !tooLargeForJpeg)
        return;

    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(quality);
    jpeg.SetGrayscale(grayscale);
    jpeg.Assign(bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);  // throws EJPEG for a picture too large for JPEG

    if (tooLargeForJpeg)
        finding("a picture beyond the JPEG size limit was encoded");
    const std::vector<std::uint8_t>& bytes = stream.bytes();
    if (bitmap.Empty()) {
        if (!bytes.empty())
            finding("an empty bitmap gave JPEG bytes");
        return;
    }
    // What we write must be clean: a warning the library could work round is a finding too.
    DecodedPicture decoded;
    if (decodeJpeg(bytes, decoded, JpegWarnings::AreErrors).kind != CodecStatus::Kind::Ok)
        finding("the JPEG written does not decode");
    if (decoded.width != bitmap.Width() || decoded.height != bitmap.Height())
        finding("the JPEG's size differs from the bitmap's");
    if (jpeg.Width() != bitmap.Width() || jpeg.Height() != bitmap.Height())
        finding("TJPEGImage reports another size than its bitmap's");

    // In stripes of one MCU row on two threads, the same bytes.
    ByteBuffer striped;
    const JpegSettings settings{.quality = quality, .grayscale = grayscale};
    if (encodeJpegInStripes(BitmapScanlines(bitmap), settings, {2, 1}, striped).kind != CodecStatus::Kind::Ok)
        finding("encoding in stripes failed where one thread did not");
    if (!std::equal(bytes.begin(), bytes.end(), striped.data(), striped.data() + striped.size()))
        finding("encoding in stripes gave other bytes than one thread");
}

// Every other hundred input sizes encode grey, so that grey stripes meet the same shapes as colour ones.
bool grayFor(std::size_t inputSize)
{
    return inputSize / 100 % 2 == 1;
}

// Widens every row of a bitmap, or a few when it is beyond the budget.
void expandRows(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    if (bitmap.Width() > expandBudget)
        return;  // a single row beyond the budget
    std::vector<std::uint8_t> row(std::size_t{bitmap.Width()} * 3);
    const std::uint32_t last = bitmap.Height() - 1;
    if (pixelCount(bitmap) <= expandBudget) {
        for (std::uint32_t y = 0; y <= last; ++y)
            expandRowToBgr(bitmap, y, row);
    } else {
        for (const std::uint32_t y : {0u, last / 2, last})
            expandRowToBgr(bitmap, y, row);
    }
}

}  // namespace

void readAndExpand(const std::uint8_t* data, std::size_t size)
{
    guarded([&] { expandRows(readBitmapFile(copyInput(data, size), FileFraming::FileHeaderOrPacked)); });
}

void convertInMemory(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        encodeAndCheck(readBitmapFile(copyInput(data, size), FileFraming::FileHeaderOrPacked),
                       static_cast<std::uint8_t>(1 + size % 100), grayFor(size));
    });
}

void convertJpegSource(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        TJPEGImage source;
        source.LoadFromBytes({data, size});
        const std::optional<TBitmap>& bitmap = source.Bitmap();
        if (!bitmap || bitmap->Width() != source.Width() || bitmap->Height() != source.Height())
            finding("a loaded JPEG's bitmap differs from its size");
        if (bitmap->Empty())
            finding("a JPEG loaded as an empty picture");
        const std::size_t rowBytes = std::size_t{bitmap->Width()} * 3;
        for (const std::uint32_t y : {0u, bitmap->Height() - 1})
            if (bitmap->storedRow(y).size() != rowBytes)
                finding("a loaded JPEG's row is short");
        encodeAndCheck(*bitmap, static_cast<std::uint8_t>(1 + size % 100), grayFor(size));
    });
}

void convertColourProfile(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        const auto transform = transformToSrgb({data, size});
        if (!transform)
            return;
        // Every colour of a 32-step grid, between two guard bytes that must stay as they are.
        std::vector<std::uint8_t> row{0xA5};
        for (unsigned b = 0; b < 256; b += 32)
            for (unsigned g = 0; g < 256; g += 32)
                for (unsigned r = 0; r < 256; r += 32)
                    row.insert(row.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)});
        row.push_back(0x5A);
        transform->toSrgb(std::span(row).subspan(1, row.size() - 2));
        if (row.front() != 0xA5 || row.back() != 0x5A)
            finding("a colour transform wrote outside its row");
    });
}

void decodePngStream(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        const TBitmap bitmap = decodePngBitmap({data, size});
        if (bitmap.Empty())
            finding("a PNG decoded to an empty bitmap");
        expandRows(bitmap);
    });
}

}  // namespace quorvanel::fuzz
