// The fuzz targets' bodies. Big pictures are cheap to claim and slow to process, so the targets widen
// or encode every row only up to a pixel budget: beyond it they still read the file and touch a few
// rows (a JPEG source is decoded whole whatever its size), which keeps the fuzzers fast on the shapes
// that matter. What huge pictures cost is measured
// separately, by fuzz/measure-cost.sh.
//
// Every input is read the way a picture file is: as a file (an in-memory file, memfd), opened by the
// source file reader and read row by row in chunks with pread, on several threads when encoded in
// stripes. The reader target also reads it from memory and requires the same answer.
#include "fuzz/FuzzTargets.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "conversion/BitmapFile.h"
#include "conversion/bmp/RowExpander.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/files/FileDescriptor.h"
#include "conversion/files/SourceFile.h"
#include "conversion/jpeg/decoder/JpegSourcePicture.h"
#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/LibjpegEncoder.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ByteSource.h"
#include "conversion/model/Exceptions.h"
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

std::shared_ptr<const ByteSource> inputInMemory(const std::uint8_t* data, std::size_t size)
{
    ByteBuffer buffer = ByteBuffer::uninitialised(size);
    std::copy_n(data, size, buffer.data());
    return std::make_shared<const MemorySource>(std::move(buffer));
}

// The input as a file, opened as a picture file is.
std::shared_ptr<const ByteSource> inputAsFile(const std::uint8_t* data, std::size_t size)
{
    const FileDescriptor file(::memfd_create("fuzz-input", MFD_CLOEXEC));
    if (!file.valid())
        finding("no in-memory file could be made");
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::write(file.get(), data + written, size - written);
        if (n <= 0)
            finding("the in-memory file could not be written");
        written += static_cast<std::size_t>(n);
    }
    return openSourceFile("/proc/self/fd/" + std::to_string(file.get()));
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
void encodeAndCheck(const TBitmap& bitmap, const JpegSettings& settings)
{
    const bool tooLargeForJpeg = bitmap.Width() > jpegMaxDimension() || bitmap.Height() > jpegMaxDimension();
    if (pixelCount(bitmap) > encodeBudget && !tooLargeForJpeg)
        return;

    TJPEGImage jpeg;
    jpeg.setSettings(settings);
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
    if (decodeJpeg(bytes, decoded, JpegWarnings::AreErrors))
        finding("the JPEG written does not decode");
    if (decoded.width != bitmap.Width() || decoded.height != bitmap.Height())
        finding("the JPEG's size differs from the bitmap's");
    if (jpeg.Width() != bitmap.Width() || jpeg.Height() != bitmap.Height())
        finding("TJPEGImage reports another size than its bitmap's");

    // In stripes of one MCU row on two threads, the same bytes.
    ByteBuffer striped;
    if (encodePictureOnThreads(BitmapScanlines(bitmap), settings, {2, 1}, striped))
        finding("encoding in stripes failed where one thread did not");
    if (!std::equal(bytes.begin(), bytes.end(), striped.data(), striped.data() + striped.size()))
        finding("encoding in stripes gave other bytes than one thread");
}

// The form a file is encoded in, from the input's size, so that every form meets every shape of picture:
// the quality from its last two digits, grey every other hundred sizes, progressive, optimized tables and
// each sampling in turn over the thousands, the trellis (with optimized tables) every other 2400 and the
// sampling chosen for the picture every other 4800; a JPEG source's metadata always carried.
JpegSettings formFor(std::size_t inputSize)
{
    static constexpr std::uint8_t samplings[][2] = {{2, 2}, {2, 1}, {1, 1}};
    const auto& sampling = samplings[inputSize / 800 % 3];
    return {.quality = static_cast<std::uint8_t>(1 + inputSize % 100),
            .grayscale = inputSize / 100 % 2 == 1,
            .progressive = inputSize / 200 % 2 == 1,
            .optimize = inputSize / 400 % 2 == 1,
            .lumaSamplingH = sampling[0],
            .lumaSamplingV = sampling[1],
            .chooseSampling = inputSize / 4800 % 2 == 1,
            .smallest = inputSize / 400 % 2 == 1 && inputSize / 2400 % 2 == 1,
            .carryMetadata = true};
}

// The widened rows of a bitmap: all of them within the budget, a few beyond it, none for a single row
// beyond it. Throws what reading them fails with.
std::vector<std::uint8_t> widenedRows(const TBitmap& bitmap)
{
    std::vector<std::uint8_t> widened;
    if (bitmap.Empty() || bitmap.Width() > expandBudget)
        return widened;
    std::vector<std::uint8_t> row(std::size_t{bitmap.Width()} * 3);
    std::vector<std::uint32_t> wanted;
    const std::uint32_t last = bitmap.Height() - 1;
    if (pixelCount(bitmap) <= expandBudget) {
        for (std::uint32_t y = 0; y <= last; ++y)
            wanted.push_back(y);
    } else {
        wanted = {0u, last / 2, last};
    }
    const auto rows = bitmap.rowReader();
    std::span<const std::uint8_t> stored;
    for (const std::uint32_t y : wanted) {
        if (!rows->row(y, stored))
            throwFailure(rows->failure());
        expandRowToBgr(bitmap, stored, row);
        widened.insert(widened.end(), row.begin(), row.end());
    }
    return widened;
}

// What reading a BMP (a packed DIB too) from `source` gives: its size and widened rows, or the message
// it failed with.
struct ReadOutcome {
    std::string failure;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rows;

    bool operator==(const ReadOutcome&) const = default;
};

ReadOutcome readAndWiden(std::shared_ptr<const ByteSource> source)
{
    ReadOutcome outcome;
    try {
        const TBitmap bitmap = readBitmapFile(std::move(source), FileFraming::FileHeaderOrPacked);
        outcome.width = bitmap.Width();
        outcome.height = bitmap.Height();
        outcome.rows = widenedRows(bitmap);
    } catch (const quorvanel::Exception& failure) {
        outcome.failure = failure.what();
    }
    return outcome;
}

}  // namespace

void readAndExpand(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        if (readAndWiden(inputAsFile(data, size)) != readAndWiden(inputInMemory(data, size)))
            finding("the file read from disk and from memory gave different answers");
    });
}

void convertBitmap(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        encodeAndCheck(readBitmapFile(inputAsFile(data, size), FileFraming::FileHeaderOrPacked), formFor(size));
    });
}

void convertJpegSource(const std::uint8_t* data, std::size_t size)
{
    guarded([&] {
        const JpegSourcePicture source(inputAsFile(data, size));
        const TBitmap& bitmap = source.bitmap();
        if (bitmap.Empty())
            finding("a JPEG loaded as an empty picture");
        // Its rows, decoded as they are read (every one, whatever the size, to reach the last), are whole;
        // the last one only comes when the file is whole too.
        const std::size_t rowBytes = std::size_t{bitmap.Width()} * 3;
        const auto rows = bitmap.rowReader();
        std::span<const std::uint8_t> stored;
        for (const std::uint32_t y : {0u, bitmap.Height() - 1}) {
            if (!rows->row(y, stored))
                throwFailure(rows->failure());
            if (stored.size() != rowBytes)
                finding("a loaded JPEG's row is short");
        }
        encodeAndCheck(bitmap, formFor(size));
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
                    row.insert(row.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                           static_cast<std::uint8_t>(r)});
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
        (void)widenedRows(bitmap);
    });
}

}  // namespace quorvanel::fuzz
