// The conversion operation end to end on real files: what each failure says, what the picture holder
// keeps, and that nothing the user had is lost: an earlier destination survives every failure, and no
// temporary file is left behind.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include "conversion/Conversion.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpBuilder.h"
#ifndef _WIN32
#include "tests/support/ChildProcess.h"
#endif
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::conversionMessage;
using test::earlierContent;
using test::gradientRgb;
using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

#ifndef _WIN32  // for the file size limit below
// Pixels of no pattern at all, which make a JPEG of several bytes a pixel at high qualities.
std::vector<std::uint8_t> noiseRgb(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    std::uint32_t state = width * 31 + height;
    for (auto& sample : rgb) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::uint8_t>(state >> 24);
    }
    return rgb;
}
#endif

std::string writeBmp(const TempDir& folder, const std::string& name, std::uint32_t width = 40,
                     std::uint32_t height = 30)
{
    const std::string path = folder.file(name);
    test::writePlainBmp24(path, width, height, gradientRgb(width, height));
    return path;
}

TEST(Conversion, ConvertsTheSameBytesEveryTimeAndKeepsTheBitmap)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "casa.bmp", 40, 30);
    const std::string destination = folder.file("casa.jpg");
    writeFileBytes(destination, earlierContent);

    TPicture holder;
    test::convertAtQuality(holder, source, destination, 60);
    const auto first = readFileBytes(destination);
    EXPECT_EQ(first, test::cjpegBytes(source, 60));
    EXPECT_EQ(holder.Bitmap().Width(), 40u);
    EXPECT_EQ(holder.Bitmap().Height(), 30u);

    test::convertAtQuality(holder, source, destination, 60);
    EXPECT_EQ(readFileBytes(destination), first);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"casa.bmp", "casa.jpg"}));
}

TEST(Conversion, UpperCaseExtensionReadsAsBitmap)
{
    TempDir folder;
    const std::string source = writeBmp(folder, "CASA.BMP");
    TPicture holder;
    EXPECT_EQ(conversionMessage(holder, source, folder.file("casa.jpg")), "");
}

struct FailureCase {
    const char* name;
    // Prepares the folder; returns {source, destination, expected message}.
    std::function<std::array<std::string, 3>(const TempDir&)> prepare;

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class ConversionFailure : public ::testing::TestWithParam<FailureCase> { };

// Every failure leaves an earlier destination byte for byte and adds no file.
TEST_P(ConversionFailure, SaysWhyAndLosesNothing)
{
    TempDir folder;
    const auto [source, destination, expected] = GetParam().prepare(folder);
    std::error_code unnameable;  // a name too long for its folder
    if (std::filesystem::is_directory(std::filesystem::path(destination).parent_path()) &&
        !std::filesystem::exists(destination, unnameable) && !unnameable) {
        try {
            writeFileBytes(destination, earlierContent);
        } catch (const std::runtime_error&) {
            // Windows says that a name is too long only when a file is made under it.
        }
    }
    std::optional<std::vector<std::uint8_t>> destinationBefore;
    if (std::filesystem::is_regular_file(destination, unnameable))
        destinationBefore = readFileBytes(destination);
    const auto entriesBefore = folder.entries();

    TPicture holder;
    EXPECT_EQ(conversionMessage(holder, source, destination), expected);
    if (destinationBefore) {
        EXPECT_EQ(readFileBytes(destination), *destinationBefore);
    }
    EXPECT_EQ(folder.entries(), entriesBefore);
}

std::array<std::string, 3> withBytes(const TempDir& folder, const std::string& name, std::vector<std::uint8_t> bytes,
                                     const std::string& expected)
{
    writeFileBytes(folder.file(name), bytes);
    return {folder.file(name), folder.file("out.jpg"), expected};
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ConversionFailure,
    ::testing::Values(
        FailureCase{"EmptySourcePath",
                    [](const TempDir& f) {
                        return std::array<std::string, 3>{"", f.file("out.jpg"), "Unknown picture file extension (.)"};
                    }},
        FailureCase{"UnregisteredExtension",
                    [](const TempDir& f) {
                        return withBytes(f, "casa.txt", {'B', 'M'}, "Unknown picture file extension (.txt)");
                    }},
        FailureCase{"NoExtensionAfterADottedFolder",
                    [](const TempDir& f) {
                        std::filesystem::create_directory(f.file("mis.fotos"));
                        return std::array<std::string, 3>{f.file("mis.fotos/casa"), f.file("out.jpg"),
                                                          "Unknown picture file extension (.)"};
                    }},
        FailureCase{"MissingSource",
                    [](const TempDir& f) {
                        return std::array<std::string, 3>{f.file("nada.bmp"), f.file("out.jpg"),
                                                          "Cannot open file " + f.file("nada.bmp")};
                    }},
        FailureCase{"SourceIsAFolder",
                    [](const TempDir& f) {
                        std::filesystem::create_directory(f.file("carpeta.bmp"));
                        return std::array<std::string, 3>{f.file("carpeta.bmp"), f.file("out.jpg"),
                                                          "Cannot open file " + f.file("carpeta.bmp")};
                    }},
#ifndef _WIN32  // FIFOs and symbolic links made by anyone are Unix's
        FailureCase{"SourceIsAFifoNobodyWritesTo",
                    [](const TempDir& f) {
                        ::mkfifo(f.file("tubo.bmp").c_str(), 0600);
                        return std::array<std::string, 3>{f.file("tubo.bmp"), f.file("out.jpg"),
                                                          "Cannot open file " + f.file("tubo.bmp")};
                    }},
#endif
        FailureCase{"TenByteFile",
                    [](const TempDir& f) {
                        return withBytes(f, "corto.bmp", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}, "Stream read error");
                    }},
        // An empty picture has nothing to encode: a 0-byte "JPEG" must not replace an earlier file.
        FailureCase{"ZeroByteBitmap",
                    [](const TempDir& f) { return withBytes(f, "vacio.bmp", {}, "Bitmap image is not valid"); }},
        FailureCase{"ZeroWidthBitmap",
                    [](const TempDir& f) {
                        return withBytes(f, "estrecho.bmp", BmpBuilder().size(0, 5).build(),
                                         "Bitmap image is not valid");
                    }},
        FailureCase{"ZeroHeightBitmap",
                    [](const TempDir& f) {
                        return withBytes(f, "plano.bmp", BmpBuilder().size(5, 0).build(), "Bitmap image is not valid");
                    }},
        FailureCase{"GifUnderABmpName",
                    [](const TempDir& f) {
                        return withBytes(f, "x.bmp", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0},
                                         "Bitmap image is not valid");
                    }},
        FailureCase{"DestinationFolderMissing",
                    [](const TempDir& f) {
                        return std::array<std::string, 3>{writeBmp(f, "casa.bmp"), f.file("no/casa.jpg"),
                                                          "Cannot create file " + f.file("no/casa.jpg")};
                    }},
        FailureCase{"DestinationNameLongerThanTheFolderAllows",
                    [](const TempDir& f) {
                        const std::string destination = f.file(std::string(252, 'n') + ".jpg");
                        return std::array<std::string, 3>{writeBmp(f, "casa.bmp"), destination,
                                                          "Cannot create file " + destination};
                    }},
        FailureCase{"DestinationIsAFolder",
                    [](const TempDir& f) {
                        std::filesystem::create_directory(f.file("casa.jpg"));
                        return std::array<std::string, 3>{writeBmp(f, "casa.bmp"), f.file("casa.jpg"),
                                                          "Cannot create file " + f.file("casa.jpg")};
                    }},
        FailureCase{"PictureTooWideForTheLibrary",
                    [](const TempDir& f) {
                        // 70000 × 1 black pixels: read, then refused by the encoder.
                        std::vector<std::uint8_t> bmp{'B', 'M', 0, 0,    0,    0,    0, 0, 0, 0, 54, 0, 0, 0,  40,
                                                      0,   0,   0, 0x70, 0x11, 0x01, 0, 1, 0, 0, 0,  1, 0, 24, 0};
                        bmp.resize(54 + 70000 * 3, 0);
                        return withBytes(f, "ancho.bmp", bmp, "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG));
                    }},
        FailureCase{"IconSource",
                    [](const TempDir& f) {
                        return withBytes(f, "icono.ico", {0, 0, 1, 0}, "Icons cannot be converted to JPEG");
                    }},
        FailureCase{"MetafileSource",
                    [](const TempDir& f) {
                        return withBytes(f, "dibujo.wmf", {1, 2}, "Metafiles cannot be converted to JPEG");
                    }},
        FailureCase{"EnhancedMetafileSource",
                    [](const TempDir& f) {
                        return withBytes(f, "dibujo.EMF", {1, 2}, "Enhanced Metafiles cannot be converted to JPEG");
                    }},
        FailureCase{"DestinationIsTheSourceUnderAnotherName",
                    [](const TempDir& f) {
                        const std::string source = writeBmp(f, "casa.bmp");
                        const std::string sameFile = f.path().string() + "/./casa.bmp";
                        return std::array<std::string, 3>{source, sameFile,
                                                          "Source and destination are the same file: " + sameFile};
                    }},
#ifndef _WIN32
        FailureCase{"DestinationIsALinkToTheSource",
                    [](const TempDir& f) {
                        const std::string source = writeBmp(f, "casa.bmp");
                        std::filesystem::create_symlink(source, f.file("enlace.jpg"));
                        return std::array<std::string, 3>{source, f.file("enlace.jpg"),
                                                          "Source and destination are the same file: " +
                                                              f.file("enlace.jpg")};
                    }},
#endif
        FailureCase{"JpegSourceWithItselfAsDestination",
                    [](const TempDir& f) {
                        const std::string source = writeBmp(f, "foto.bmp");
                        writeFileBytes(f.file("foto.jpg"), test::cjpegBytes(source, 80));
                        return std::array<std::string, 3>{f.file("foto.jpg"), f.file("foto.jpg"),
                                                          "Source and destination are the same file: " +
                                                              f.file("foto.jpg")};
                    }},
        // The same-file check comes before the source is read, so a damaged source says so too.
        FailureCase{"InvalidBitmapWithItselfAsDestination",
                    [](const TempDir& f) {
                        auto files = withBytes(f, "malo.bmp", {'B', 'M', 0, 0}, "");
                        return std::array<std::string, 3>{files[0], files[0],
                                                          "Source and destination are the same file: " + files[0]};
                    }},
        FailureCase{"DamagedJpegWithItselfAsDestination",
                    [](const TempDir& f) {
                        auto files = withBytes(f, "roto.jpg", {0xFF, 0xD8, 0xFF, 0xD9}, "");
                        return std::array<std::string, 3>{files[0], files[0],
                                                          "Source and destination are the same file: " + files[0]};
                    }},
        FailureCase{"DamagedJpegSource",
                    [](const TempDir& f) {
                        return withBytes(f, "roto.jpg", {0xFF, 0xD8, 0xFF, 0xD9},
                                         "JPEG error #" + std::to_string(JERR_NO_IMAGE));
                    }},
        // A JPEG that ends early is refused like a short bitmap, whether the file stops inside the
        // scan, the scan stops at a marker too soon, or only the end marker is missing.
        FailureCase{"JpegCutInsideItsScan",
                    [](const TempDir& f) {
                        auto jpeg = test::cjpegBytes(writeBmp(f, "foto.bmp"), 80);
                        jpeg.resize(jpeg.size() - 40);
                        return withBytes(f, "cortada.jpg", jpeg, "Stream read error");
                    }},
        FailureCase{"JpegScanEndingAtAMarkerTooSoon",
                    [](const TempDir& f) {
                        auto jpeg = test::cjpegBytes(writeBmp(f, "foto.bmp"), 80);
                        jpeg.resize(jpeg.size() - 40);
                        jpeg.insert(jpeg.end(), {0xFF, 0xD9});
                        return withBytes(f, "cortada.jpg", jpeg, "Stream read error");
                    }},
        FailureCase{"JpegMissingOnlyItsEndMarker",
                    [](const TempDir& f) {
                        auto jpeg = test::cjpegBytes(writeBmp(f, "foto.bmp"), 80);
                        jpeg.resize(jpeg.size() - 2);
                        return withBytes(f, "sinfin.jpg", jpeg, "Stream read error");
                    }},
        // Every row intact, and only what follows the scan damaged: its end marker replaced by a segment
        // that claims more bytes than the file holds.
        FailureCase{"JpegDamagedOnlyAfterItsLastRow",
                    [](const TempDir& f) {
                        auto jpeg = test::cjpegBytes(writeBmp(f, "foto.bmp"), 80);
                        jpeg.resize(jpeg.size() - 2);
                        jpeg.insert(jpeg.end(), {0xFF, 0xE1, 0x00, 0x40, 'E', 'x'});
                        return withBytes(f, "cola.jpg", jpeg, "Stream read error");
                    }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Conversion, FailedLoadKeepsThePreviousPicture)
{
    TempDir folder;
    TPicture holder;
    test::convertAtQuality(holder, writeBmp(folder, "previa.bmp", 3, 2), folder.file("previa.jpg"), 60);
    writeFileBytes(folder.file("danada.bmp"), std::vector<std::uint8_t>{'B', 'M', 0, 0});

    EXPECT_EQ(conversionMessage(holder, folder.file("danada.bmp"), folder.file("danada.jpg")), "Stream read error");
    EXPECT_EQ(holder.Bitmap().Width(), 3u);
    // An empty picture cut inside its colour table fails as a cut file, not as an empty picture.
    writeFileBytes(folder.file("vacia.bmp"),
                   BmpBuilder().size(0, 4).bits(8).clrUsed(0).palette(std::vector<std::uint32_t>(255)).build());
    EXPECT_EQ(conversionMessage(holder, folder.file("vacia.bmp"), folder.file("vacia.jpg")), "Stream read error");
    EXPECT_EQ(holder.Bitmap().Width(), 3u);
    EXPECT_EQ(conversionMessage(holder, folder.file("falta.bmp"), folder.file("falta.jpg")),
              "Cannot open file " + folder.file("falta.bmp"));
    EXPECT_EQ(holder.Bitmap().Height(), 2u);
}

// The holder keeps its picture's size after a conversion, but not the file it was read from: a file
// held open would keep a deleted file's space taken and a removable disk from being unmounted.
TEST(Conversion, HolderLetsGoOfTheSourceWhenTheConversionEnds)
{
    TempDir folder;
    const std::string bmp = writeBmp(folder, "casa.bmp", 33, 21);
    writeFileBytes(folder.file("foto.jpg"), test::cjpegBytes(bmp, 90));
    struct Case {
        const char* name;
        std::string source;
        std::string destination;
        std::string message;
    };
    const Case cases[] = {
        {"bitmap converted", bmp, folder.file("casa.jpg"), ""},
        {"JPEG converted", folder.file("foto.jpg"), folder.file("otra.jpg"), ""},
        {"bitmap whose destination cannot be created", bmp, folder.file("falta/casa.jpg"),
         "Cannot create file " + folder.file("falta/casa.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture holder;
        EXPECT_EQ(conversionMessage(holder, c.source, c.destination), c.message);
        EXPECT_EQ(test::descriptorsOpenOn(c.source), 0);
        EXPECT_EQ(holder.Bitmap().Width(), 33u);
        EXPECT_EQ(holder.Bitmap().Height(), 21u);
        // Its pixels are gone with the file: encoding them again fails instead of writing made-up ones.
        EXPECT_THROW(encoderForPicture(holder, {.jpeg = atQuality(60)}).SaveToFile(folder.file("otra vez.jpg")),
                     EReadError);
        EXPECT_FALSE(std::filesystem::exists(folder.file("otra vez.jpg")));
    }
}

TEST(Conversion, JpegSourceIsDecodedAndEncodedAgainAtTheChosenQuality)
{
    TempDir folder;
    const std::string bmp = writeBmp(folder, "foto.bmp", 33, 21);
    writeFileBytes(folder.file("foto.jpg"), test::cjpegBytes(bmp, 95));
    test::djpegToBmp(folder.file("foto.jpg"), folder.file("decoded.bmp"));

    TPicture holder;
    test::convertAtQuality(holder, folder.file("foto.jpg"), folder.file("menor.jpg"), 30);
    EXPECT_EQ(readFileBytes(folder.file("menor.jpg")), test::cjpegBytes(folder.file("decoded.bmp"), 30));
}

// Tables made for the picture need all its symbols counted before any is coded: a JPEG source, whose
// rows are decoded from the top, is decoded twice rather than held, every row counted in the progress.
TEST(Conversion, JpegSourceWithTablesMadeForTheFileIsDecodedTwice)
{
    TempDir folder;
    const std::string bmp = writeBmp(folder, "foto.bmp", 70, 45);
    writeFileBytes(folder.file("foto.jpg"), test::cjpegBytes(bmp, 95));
    test::djpegToBmp(folder.file("foto.jpg"), folder.file("decoded.bmp"));
    const test::NamedJpegForm& optimized = test::otherJpegForm("optimized");

    ConversionProgress progress;
    TPicture holder;
    convertirBMPJPEG(holder, folder.file("foto.jpg"), folder.file("menor.jpg"), {.jpeg = optimized.at(40)},
                     {.threads = 4, .progress = &progress});
    EXPECT_EQ(readFileBytes(folder.file("menor.jpg")), test::cjpegBytes(folder.file("decoded.bmp"), 40, optimized));
    EXPECT_EQ(progress.fraction(), 1.0);
    EXPECT_EQ(progress.rowsDone(), progress.rowsExpected());
}

// A JPEG source's rows are decoded as the encoder asks for them (one thread, whatever it is offered).
// Every kind of JPEG converts as the pixels djpeg decodes from it do, converted from a BMP; a
// progressive one is read whole into the library's coefficients first.
TEST(Conversion, JpegSourcesOfEveryKindConvertAsTheirDecodedPixels)
{
    TempDir folder;
    const std::string bmp = writeBmp(folder, "foto.bmp", 70, 45);
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {}, {"-progressive"}, {"-grayscale"}, {"-restart", "1"}, {"-sample", "1x1"}, {"-optimize"}}) {
        std::string name = "jpeg";
        for (const auto& option : options)
            name += option;
        SCOPED_TRACE(name);
        const std::string source = folder.file(name + ".jpg");
        writeFileBytes(source, test::cjpegBytesWith(bmp, options));
        test::djpegToBmp(source, folder.file(name + "-decoded.bmp"));

        TPicture holder;
        test::convertAtQuality(holder, folder.file(name + "-decoded.bmp"), folder.file(name + "-expected.jpg"), 40);
        ASSERT_EQ(conversionMessage(holder, source, folder.file(name + "-out.jpg"), 40, 4), "");
        EXPECT_EQ(readFileBytes(folder.file(name + "-out.jpg")), readFileBytes(folder.file(name + "-expected.jpg")));
    }
}

// libjpeg skips bytes that do not belong before a marker and decodes the picture whole: that damage
// converts, to the same bytes as the clean file.
TEST(Conversion, JpegSourceWithStrayBytesBeforeAMarkerStillConverts)
{
    TempDir folder;
    const auto clean = test::cjpegBytes(writeBmp(folder, "foto.bmp", 33, 21), 90);
    writeFileBytes(folder.file("limpia.jpg"), clean);
    auto stray = clean;
    const auto quantTables = std::ranges::search(stray, std::vector<std::uint8_t>{0xFF, 0xDB}).begin();
    ASSERT_NE(quantTables, stray.end());
    stray.insert(quantTables, {0x12, 0x34, 0x56});
    writeFileBytes(folder.file("sucia.jpg"), stray);

    TPicture holder;
    test::convertAtQuality(holder, folder.file("limpia.jpg"), folder.file("limpia-out.jpg"), 60);
    test::convertAtQuality(holder, folder.file("sucia.jpg"), folder.file("sucia-out.jpg"), 60);
    EXPECT_EQ(readFileBytes(folder.file("sucia-out.jpg")), readFileBytes(folder.file("limpia-out.jpg")));
}

#ifndef _WIN32
// Linux's own promises: a destination link written through, a file size limit and an address-space
// limit (rlimit) in a child process, mode and umask. Windows has its own file tests (WindowsFilesTest).

// A link is written through, whether its target exists or not; a relative target is read from the
// link's folder.
TEST(Conversion, LinkedDestinationWritesTheLinkedFileAndKeepsTheLink)
{
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "live link" : "dangling link");
        TempDir folder;
        const std::string source = writeBmp(folder, "casa.bmp");
        std::filesystem::create_directory(folder.file("real"));
        if (targetExists)
            writeFileBytes(folder.file("real/casa.jpg"), earlierContent);
        std::filesystem::create_symlink("real/casa.jpg", folder.file("enlace.jpg"));

        TPicture holder;
        test::convertAtQuality(holder, source, folder.file("enlace.jpg"), 60);
        EXPECT_TRUE(std::filesystem::is_symlink(folder.file("enlace.jpg")));
        EXPECT_EQ(readFileBytes(folder.file("real/casa.jpg")), test::cjpegBytes(source, 60));
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"casa.bmp", "enlace.jpg", "real"}));
    }
}

// A full disk, made with a file size limit in a child process: the write fails part-way. A small
// picture's JPEG goes to the file at the end; a larger one's goes while the picture is still being
// encoded, which stops, on one thread or on several. The window's text is as it was; the cause carried
// beside it names the destination and the system's reason.
TEST(Conversion, ShortWriteIsAWriteErrorAndKeepsTheEarlierDestination)
{
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        int quality;
        unsigned threads;
    };
    for (const Case& c :
         {Case{"written at the end", 300, 200, 60, 1}, Case{"written while encoding", 1000, 1000, 100, 1},
          Case{"written while encoding in stripes", 1000, 1000, 100, 2}}) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string source = folder.file("grande.bmp");
        test::writePlainBmp24(source, c.width, c.height, noiseRgb(c.width, c.height));
        const std::string destination = folder.file("grande.jpg");
        writeFileBytes(destination, earlierContent);
        const auto jpegSize = test::cjpegBytes(source, c.quality).size();
        const rlimit limit{jpegSize / 2, jpegSize / 2};

        const test::ChildOutcome outcome = test::runInChild(
            [&] {
                ::signal(SIGXFSZ, SIG_IGN);
                ::setrlimit(RLIMIT_FSIZE, &limit);
                TPicture holder;
                try {
                    convertirBMPJPEG(holder, source, destination, {.jpeg = atQuality(c.quality)},
                                     {.threads = c.threads});
                    return std::string("converted");
                } catch (const Exception& error) {
                    return std::string(error.what()) + " | " + error.cause().value_or("no cause");
                }
            },
            false);
        EXPECT_EQ(outcome.text.value_or(outcome.whyNot), "Stream write error | " + destination + ": File too large");
        EXPECT_EQ(readFileBytes(destination), earlierContent);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"grande.bmp", "grande.jpg"}));
    }
}

// A run-length picture is decoded into a raster of its claimed size; when that cannot be had the
// conversion says so instead of aborting.
TEST(Conversion, RasterThatCannotBeAllocatedIsOutOfMemory)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    TempDir folder;
    std::vector<std::uint8_t> bmp{'B', 'M', 0, 0, 0, 0,    0, 0, 0, 0,    58, 0, 0, 0,  // file header
                                  40,  0,   0, 0, 0, 0x80, 0, 0, 0, 0x80, 0,  0,        // 32768 × 32768
                                  1,   0,   8, 0, 1, 0,    0, 0};                       // 8 bits, BI_RLE8
    bmp.resize(46, 0);
    bmp.insert(bmp.end(), {1, 0, 0, 0, 0, 0, 0, 0});  // one colour used, none important
    bmp.insert(bmp.end(), {0x20, 0x40, 0x60, 0});     // the colour table
    // 8 MiB of end-of-line escapes: enough data for the reader to believe 2^30 pixels.
    bmp.resize(bmp.size() + (8u << 20), 0);
    writeFileBytes(folder.file("enorme.bmp"), bmp);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit oneGiB{1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_AS, &oneGiB);
        TPicture holder;
        ::_exit(conversionMessage(holder, folder.file("enorme.bmp"), folder.file("enorme.jpg")) == "Out of memory" ? 0
                                                                                                                   : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not fail with \"Out of memory\"";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"enorme.bmp"});
}

// Sets the process's umask for one test.
class UmaskForTest {
public:
    explicit UmaskForTest(mode_t mask) : previous_(::umask(mask)) { }
    UmaskForTest(const UmaskForTest&) = delete;
    UmaskForTest& operator=(const UmaskForTest&) = delete;
    ~UmaskForTest() { ::umask(previous_); }

private:
    mode_t previous_;
};

// A replaced destination keeps its own mode whatever the umask would cut; a new one gets 0666 less
// the umask, like any file a program creates.
TEST(Conversion, DestinationPermissions)
{
    struct Case {
        mode_t umask;
        std::optional<mode_t> earlierMode;
        mode_t expected;
    };
    for (const Case& c : {Case{022, 0666, 0666}, Case{022, 0640, 0640}, Case{077, 0604, 0604},
                          Case{022, std::nullopt, 0644}, Case{027, std::nullopt, 0640}, Case{0, std::nullopt, 0666}}) {
        testing::Message trace;
        trace << std::oct << "umask " << c.umask << ", earlier mode ";
        if (c.earlierMode)
            trace << *c.earlierMode;
        else
            trace << "none";
        SCOPED_TRACE(trace);
        TempDir folder;
        const std::string source = writeBmp(folder, "casa.bmp");
        const std::string destination = folder.file("casa.jpg");
        if (c.earlierMode) {
            writeFileBytes(destination, earlierContent);
            ASSERT_EQ(::chmod(destination.c_str(), *c.earlierMode), 0);
        }
        const UmaskForTest mask(c.umask);
        TPicture holder;
        test::convertAtQuality(holder, source, destination, 60);
        struct stat status { };
        ASSERT_EQ(::stat(destination.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.expected);
    }
}
#endif

}  // namespace
}  // namespace quorvanel
