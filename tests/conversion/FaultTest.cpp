// Faults around the conversion that ConversionTest does not cover: permissions (checked as the
// unprivileged user nobody, since they mean nothing to root), a destination folder that disappears
// after encoding, character devices named as sources, a source that changes size while it is read
// (from the open file, as the encoder asks for its rows), sources claiming far more pixels than they
// hold, encoded data that cannot grow, and encoding threads that cannot be started. Each checks the
// message, that an earlier destination is intact and that no file is left behind.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "conversion/Conversion.h"
#include "conversion/bmp/BitmapReader.h"
#include "conversion/jpeg/decoder/ScanLimit.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/LibjpegEncoder.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

// Fault injection for "the file changed size while it was read": this test binary's own pread() runs
// in place of the C library's, for the conversion library too. Armed with a file and an offset, it
// changes that file once, just before the first read from it at that offset or beyond; either way it
// then calls the next pread() in line (the C library's, or a sanitizer's that checks the buffer first).
struct ChangeOnRead {
    bool armed = false;
    bool fired = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t fromOffset = 0;
    std::function<void()> change;
};

ChangeOnRead changeOnRead;

void changeBeforeReading(int fd, off_t offset)
{
    if (!changeOnRead.armed || offset < changeOnRead.fromOffset)
        return;
    struct stat status { };
    if (::fstat(fd, &status) == 0 && status.st_dev == changeOnRead.device && status.st_ino == changeOnRead.inode) {
        changeOnRead.armed = false;
        changeOnRead.change();
        changeOnRead.fired = true;
    }
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    changeBeforeReading(fd, offset);
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    changeBeforeReading(fd, offset);
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return real(fd, buffer, count, offset);
}

namespace quorvanel {
namespace {

using test::ChildOutcome;
using test::conversionMessage;
using test::earlierContent;
using test::PermissionsRestorer;
using test::readFileBytes;
using test::runInChild;
using test::TempDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

// A 40 × 30 24-bit picture of a gradient: 54 header bytes, then rows of 120 bytes.
Bytes gradientBmp()
{
    return test::gradientBmp(40, 30);
}

// --- Permissions, as nobody -------------------------------------------------------------------------

struct PermissionCase {
    const char* name;
    // Prepares the folder (world-readable, with a source casa.bmp and an earlier salida/casa.jpg) and
    // returns {source, destination, expected message}.
    std::function<std::array<std::string, 3>(const TempDir&)> prepare;

    friend void PrintTo(const PermissionCase& c, std::ostream* out) { *out << c.name; }
};

class UnprivilegedFailure : public testing::TestWithParam<PermissionCase> { };

TEST_P(UnprivilegedFailure, SaysWhyAndLosesNothing)
{
    TempDir folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all & ~std::filesystem::perms::group_write &
                                                    ~std::filesystem::perms::others_write);
    writeFileBytes(folder.file("casa.bmp"), gradientBmp());
    std::filesystem::create_directory(folder.file("salida"));
    writeFileBytes(folder.file("salida/casa.jpg"), earlierContent);
    const PermissionsRestorer restoreSalida(folder.file("salida"));
    const PermissionsRestorer restoreCasa(folder.file("casa.bmp"));
    const auto [source, destination, expected] = GetParam().prepare(folder);
    const auto treeBefore = folder.tree();

    const ChildOutcome outcome = runInChild([&] { return conversionMessage(source, destination); }, true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    EXPECT_EQ(*outcome.text, expected);
    EXPECT_EQ(readFileBytes(folder.file("salida/casa.jpg")), earlierContent);
    EXPECT_EQ(folder.tree(), treeBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnprivilegedFailure,
    testing::Values(
        PermissionCase{"DestinationFolderNotWritable",
                       [](const TempDir& f) {
                           std::filesystem::permissions(f.file("salida"), std::filesystem::perms::all &
                                                                              ~std::filesystem::perms::owner_write &
                                                                              ~std::filesystem::perms::group_write &
                                                                              ~std::filesystem::perms::others_write);
                           return std::array<std::string, 3>{f.file("casa.bmp"), f.file("salida/nueva.jpg"),
                                                             "Cannot create file " + f.file("salida/nueva.jpg")};
                       }},
        PermissionCase{"SourceNotReadable",
                       [](const TempDir& f) {
                           std::filesystem::permissions(f.file("salida"), std::filesystem::perms::all);
                           std::filesystem::permissions(f.file("casa.bmp"), std::filesystem::perms::owner_write);
                           return std::array<std::string, 3>{f.file("casa.bmp"), f.file("salida/casa.jpg"),
                                                             "Cannot open file " + f.file("casa.bmp")};
                       }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- The destination folder goes away after encoding -------------------------------------------------

struct VanishingFolderCase {
    const char* name;
    std::function<void(const std::string& folder)> change;

    friend void PrintTo(const VanishingFolderCase& c, std::ostream* out) { *out << c.name; }
};

class DestinationFolderChangedAfterEncoding : public testing::TestWithParam<VanishingFolderCase> { };

TEST_P(DestinationFolderChangedAfterEncoding, IsACreateErrorAndTheEncodedBytesStay)
{
    TempDir folder;
    const std::string salida = folder.file("salida");
    std::filesystem::create_directory(salida);
    TJPEGImage jpeg;
    jpeg.Assign(readBitmap(sharedBytes(gradientBmp())));
    jpeg.Compress();
    const Bytes encoded(jpeg.encodedData().begin(), jpeg.encodedData().end());

    GetParam().change(salida);
    const auto treeBefore = folder.tree();
    const std::string destination = salida + "/casa.jpg";
    try {
        jpeg.SaveToFile(destination);
        ADD_FAILURE() << "saved into a folder that is gone";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), ("Cannot create file " + destination).c_str());
    }
    EXPECT_EQ(folder.tree(), treeBefore);

    // Nothing was lost: the same bytes can still be saved elsewhere.
    jpeg.SaveToFile(folder.file("otra.jpg"));
    EXPECT_EQ(readFileBytes(folder.file("otra.jpg")), encoded);
}

INSTANTIATE_TEST_SUITE_P(Faults, DestinationFolderChangedAfterEncoding,
                         testing::Values(VanishingFolderCase{"Removed",
                                                             [](const std::string& f) { std::filesystem::remove(f); }},
                                         VanishingFolderCase{"ReplacedByAFile",
                                                             [](const std::string& f) {
                                                                 std::filesystem::remove(f);
                                                                 writeFileBytes(f, earlierContent);
                                                             }}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- Character devices as sources --------------------------------------------------------------------

class CharacterDeviceSource : public testing::TestWithParam<const char*> { };

// Run in a child, so that a regression that reads the device forever fails instead of hanging.
TEST_P(CharacterDeviceSource, CannotBeOpenedAndNothingHangs)
{
    TempDir folder;
    const std::string source = folder.file("x.bmp");
    std::filesystem::create_symlink(GetParam(), source);
    writeFileBytes(folder.file("x.jpg"), earlierContent);
    const auto treeBefore = folder.tree();

    const ChildOutcome outcome = runInChild([&] { return conversionMessage(source, folder.file("x.jpg")); }, false);
    ASSERT_TRUE(outcome.text) << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "Cannot open file " + source);
    EXPECT_EQ(readFileBytes(folder.file("x.jpg")), earlierContent);
    EXPECT_EQ(folder.tree(), treeBefore);
}

INSTANTIATE_TEST_SUITE_P(Faults, CharacterDeviceSource, testing::Values("/dev/zero", "/dev/null", "/dev/urandom"),
                         [](const auto& paramInfo) { return std::string(paramInfo.param).substr(5); });

// --- A source that changes size while it is read -----------------------------------------------------

struct ResizeCase {
    const char* name;
    std::function<Bytes()> source;  // made when the test runs: a JPEG takes cjpeg
    off_t fromOffset;               // the change comes before the first read from here on
    std::function<void(const std::string& path)> change;
    // The file whose conversion the result must equal, or nullopt when the conversion must fail with
    // `message`.
    std::optional<Bytes> equivalent;
    std::string message;

    friend void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }
};

class SourceResizedWhileRead : public testing::TestWithParam<ResizeCase> { };

// A source is converted as it was when it was opened, as from a file that always held those bytes: one
// that grows converts the same, and one that shrinks fails as a short file does, whether it is cut
// before its header is read or while its pixels (or a JPEG's scans) are.
TEST_P(SourceResizedWhileRead, ConvertsWhatWasThereOrSaysWhy)
{
    TempDir folder;
    const Bytes bytes = GetParam().source();
    const std::string source = folder.file(bytes[0] == 'B' ? "casa.bmp" : "casa.jpg");
    const std::string destination = folder.file("casa-out.jpg");
    writeFileBytes(source, bytes);
    writeFileBytes(destination, earlierContent);
    const auto treeBefore = folder.tree();

    struct stat status { };
    ASSERT_EQ(::stat(source.c_str(), &status), 0);
    changeOnRead = {
        true, false, status.st_dev, status.st_ino, GetParam().fromOffset, [&] { GetParam().change(source); }};
    const std::string message = conversionMessage(source, destination);
    const bool fired = changeOnRead.fired;
    changeOnRead = {};
    if (!fired)
        GTEST_SKIP() << "the conversion did not read the source through pread() (built with fortified calls?)";

    if (GetParam().equivalent) {
        EXPECT_EQ(message, "");
        writeFileBytes(folder.file("igual.bmp"), *GetParam().equivalent);
        ASSERT_EQ(conversionMessage(folder.file("igual.bmp"), folder.file("igual.jpg")), "");
        EXPECT_EQ(readFileBytes(destination), readFileBytes(folder.file("igual.jpg")));
    } else {
        EXPECT_EQ(message, GetParam().message);
        EXPECT_EQ(readFileBytes(destination), earlierContent);
        EXPECT_EQ(folder.tree(), treeBefore);
    }
}

// A JPEG of 300 × 300 pixels of noise, far longer than the 64 KiB the decoder reads at a time.
Bytes noisyJpeg()
{
    TempDir folder;
    std::vector<std::uint8_t> rgb(300 * 300 * 3);
    std::uint32_t state = 12345;
    for (auto& sample : rgb) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::uint8_t>(state >> 24);
    }
    test::writePlainBmp24(folder.file("ruido.bmp"), 300, 300, rgb);
    return test::cjpegBytes(folder.file("ruido.bmp"), 95);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SourceResizedWhileRead,
    testing::Values(ResizeCase{"ShrinksBeforeItsPixelsAreRead", gradientBmp, 54,
                               [](const std::string& path) { std::filesystem::resize_file(path, 54 + 120 * 10 + 7); },
                               std::nullopt, "Stream read error"},
                    ResizeCase{"ShrinksInsideTheHeader", gradientBmp, 0,
                               [](const std::string& path) { std::filesystem::resize_file(path, 30); }, std::nullopt,
                               "Stream read error"},
                    ResizeCase{"Grows", gradientBmp, 0,
                               [](const std::string& path) {
                                   const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
                                   const Bytes more(4096, 0xAB);
                                   EXPECT_EQ(::write(file, more.data(), more.size()),
                                             static_cast<ssize_t>(more.size()));
                                   ::close(file);
                               },
                               gradientBmp(), ""},
                    ResizeCase{"JpegShrinksWhileItsScanIsDecoded", noisyJpeg, 65536,
                               [](const std::string& path) { std::filesystem::resize_file(path, 70000); }, std::nullopt,
                               "Stream read error"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The address space this process has mapped, in bytes.
std::uint64_t mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// --- Sources that claim far more pixels than they hold -----------------------------------------------

// A JPEG of a few hundred bytes made to claim width × height in its frame header.
Bytes jpegClaiming(const TempDir& folder, std::uint16_t width, std::uint16_t height)
{
    const std::string small = folder.file("small.bmp");
    writeFileBytes(small, gradientBmp());
    return test::claimingSize(test::cjpegBytes(small, 75), width, height);
}

// A JPEG source may claim up to 2^24 pixels whatever its size, and is decoded until its data runs out;
// beyond, it needs a byte for every 16 and is refused before decoding.
TEST(Faults, JpegSourceClaimingFarMoreThanItHoldsIsRefused)
{
    TempDir folder;
    writeFileBytes(folder.file("creible.jpg"), jpegClaiming(folder, 4096, 4096));
    writeFileBytes(folder.file("bomba.jpg"), jpegClaiming(folder, 4096, 4097));
    writeFileBytes(folder.file("bomba-out.jpg"), earlierContent);

    EXPECT_EQ(conversionMessage(folder.file("creible.jpg"), folder.file("creible-out.jpg")), "Stream read error");
    EXPECT_EQ(conversionMessage(folder.file("bomba.jpg"), folder.file("bomba-out.jpg")),
              "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG));
    EXPECT_EQ(readFileBytes(folder.file("bomba-out.jpg")), earlierContent);
}

// A run-length picture of 4096 × 4097 in four bytes: its raster alone is within the guard, but a
// progressive JPEG also holds the whole picture's coefficients (three bytes a pixel in colour), and the
// two together are not.
TEST(Faults, ProgressiveEncodingCountsItsCoefficientsInTheGuard)
{
    TempDir folder;
    writeFileBytes(folder.file("rle.bmp"), BmpBuilder()
                                               .size(4096, 4097)
                                               .bits(8)
                                               .compression(BmpBuilder::BI_RLE8)
                                               .palette({0})
                                               .pixels({2, 1, 0, 1})
                                               .build());
    const auto messageAs = [&](bool progressive) -> std::string {
        OutputSettings output{.jpeg = atQuality(60)};
        output.jpeg.progressive = progressive;
        try {
            TPicture holder;
            convertirBMPJPEG(holder, folder.file("rle.bmp"), folder.file("rle.jpg"), output);
        } catch (const Exception& error) {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(messageAs(false), "");
    writeFileBytes(folder.file("rle.jpg"), earlierContent);
    EXPECT_EQ(messageAs(true), "Bitmap image is not valid");
    EXPECT_EQ(readFileBytes(folder.file("rle.jpg")), earlierContent);
}

// A run-length picture wider than JPEG allows is refused before its raster is decoded: with no room for
// the raster, the message is still the encoder's, not "Out of memory".
TEST(Faults, CodedPictureTooWideForJpegIsRefusedBeforeDecoding)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so RLIMIT_AS cannot be set just above "
                    "what is mapped";
#endif
    TempDir folder;
    // 65501 × 1024: a raster of 64 MiB, which the guard believes whatever the data.
    writeFileBytes(folder.file("ancho.bmp"), BmpBuilder()
                                                 .size(65501, 1024)
                                                 .bits(8)
                                                 .compression(BmpBuilder::BI_RLE8)
                                                 .palette({0})
                                                 .pixels({2, 1, 0, 1})
                                                 .build());
    const ChildOutcome outcome = runInChild(
        [&]() -> std::string {
            const rlim_t limit = mappedBytes() + (std::uint64_t{32} << 20);
            const rlimit addressSpace{limit, limit};
            if (::setrlimit(RLIMIT_AS, &addressSpace) != 0)
                return "no address-space limit";
            return conversionMessage(folder.file("ancho.bmp"), folder.file("ancho.jpg"));
        },
        false);
    ASSERT_TRUE(outcome.text) << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG));
}

// Each scan of a progressive file walks the whole picture, so a file of a great many tiny scans costs
// minutes. Up to the limit a file decodes; one scan more is refused before it is decoded, both as a JPEG
// source and as the JPEG stream inside a BMP file.
TEST(Faults, JpegOfMoreScansThanTheLimitIsRefused)
{
    TempDir folder;
    const std::string small = folder.file("small.bmp");
    writeFileBytes(small, gradientBmp());
    const Bytes progressive = test::cjpegBytes(small, 75, test::otherJpegForm("progressive"));
    const int scans = 10;  // libjpeg's standard script in colour
    const std::string tooMany = "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG);
    for (const int extra : {jpegScanLimit - scans, jpegScanLimit - scans + 1}) {
        SCOPED_TRACE(extra);
        const Bytes jpeg = test::withScanRepeated(progressive, 0, extra);
        const std::string expected = extra + scans > jpegScanLimit ? tooMany : "";
        writeFileBytes(folder.file("scans.jpg"), jpeg);
        EXPECT_EQ(conversionMessage(folder.file("scans.jpg"), folder.file("scans-out.jpg")), expected);
        writeFileBytes(folder.file("scans.bmp"),
                       BmpBuilder().size(40, 30).bits(0).compression(BmpBuilder::BI_JPEG).pixels(jpeg).build());
        EXPECT_EQ(conversionMessage(folder.file("scans.bmp"), folder.file("scans-bmp.jpg")), expected);
    }
}

// --- Memory -----------------------------------------------------------------------------------------

// Pixels no JPEG compresses: at quality 100 they take about three bytes a pixel.
TBitmap noiseBitmap(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(std::size_t{width} * 3));
    std::uint32_t state = 1;
    for (auto& row : rows)
        for (std::uint8_t& sample : row) {
            state = state * 1664525u + 1013904223u;
            sample = static_cast<std::uint8_t>(state >> 24);
        }
    return readBitmap(sharedBytes(
        BmpBuilder().size(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)).rows(rows).build()));
}

// The encoded data starts in room for a guess at its size and doubles as it fills; noise takes several
// times the guess. A guess over 4 MiB is a mapping of its own, so growing it takes new address space
// whatever the heap holds free from earlier tests. The limit leaves room for the guess (in whole 2 MiB
// pages) and the encoder's working memory (under a megabyte), not for the guess doubled.
TEST(Faults, EncodedDataThatCannotGrowIsAStreamErrorAndNothingIsWritten)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so RLIMIT_AS cannot be set just above "
                    "what is mapped";
#endif
    const TBitmap noise = noiseBitmap(2560, 2560);
    const std::uint64_t guess = jpegSizeGuess(BitmapScanlines(noise));
    ASSERT_GT(guess, std::uint64_t{4} << 20);

    const ChildOutcome outcome = runInChild(
        [&]() -> std::string {
            const rlim_t limit = mappedBytes() + 2 * guess - (std::uint64_t{1} << 20);
            const rlimit addressSpace{limit, limit};
            if (::setrlimit(RLIMIT_AS, &addressSpace) != 0)
                return "no address-space limit";
            TJPEGImage jpeg;
            jpeg.setSettings({.quality = 100});
            jpeg.Assign(noise);
            TMemoryStream stream;
            std::string message = "no error";
            try {
                jpeg.SaveToStream(stream);
            } catch (const Exception& error) {
                message = error.what();
            }
            if (!stream.bytes().empty() || !jpeg.encodedData().empty())
                message += ", and bytes were written";
            return message;
        },
        false);
    ASSERT_TRUE(outcome.text) << outcome.whyNot;
    EXPECT_EQ(*outcome.text, "Out of memory while expanding memory stream");
}

// --- Threads --------------------------------------------------------------------------------------

// A picture of nine MCU rows, which four threads encode in stripes of one row each.
TBitmap stripedPicture()
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint32_t y = 0; y < 130; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < 40; ++x)
            row.insert(row.end(), {static_cast<std::uint8_t>(x * 6 + y), static_cast<std::uint8_t>(y * 2), 90});
        rows.push_back(row);
    }
    return readBitmap(sharedBytes(BmpBuilder().size(40, 130).rows(rows).build()));
}

Bytes encodedWithThreads(const TBitmap& bitmap, unsigned threads)
{
    TJPEGImage jpeg;
    jpeg.setSettings({.quality = 75});
    jpeg.setThreads(threads);
    jpeg.Assign(bitmap);
    jpeg.Compress();
    return Bytes(jpeg.encodedData().begin(), jpeg.encodedData().end());
}

// As nobody with a process limit of 1, no thread can be started (the limit means nothing to root).
TEST(Faults, ThreadsThatCannotStartLeaveTheWorkToFewer)
{
    const TBitmap bitmap = stripedPicture();
    const Bytes expected = encodedWithThreads(bitmap, 1);

    const ChildOutcome outcome = runInChild(
        [&]() -> std::string {
            const rlimit oneProcess{1, 1};
            if (::setrlimit(RLIMIT_NPROC, &oneProcess) != 0)
                return "-no process limit";
            try {
                std::thread([] {}).join();
                return "-threads still start";
            } catch (const std::system_error&) { }
            return encodedWithThreads(bitmap, 4) == expected ? "same bytes" : "other bytes";
        },
        true);
    if (!outcome.text)
        GTEST_SKIP() << "needs an unprivileged user: " << outcome.whyNot;
    if (outcome.text->starts_with("-"))
        GTEST_SKIP() << outcome.text->substr(1);
    EXPECT_EQ(*outcome.text, "same bytes");
}

}  // namespace
}  // namespace quorvanel
