// Writes the committed seed corpora: small BMP files made with the tests' BmpBuilder, one for each
// header form, pixel format, RLE escape and kind of damage the reader handles, so that the fuzzers
// start from every branch of the format and not only from the shared suite's pictures; a few JPEG
// files of our own encoder, whole, cut short and claiming a size they do not hold, and CMYK ones; ICC
// profiles; and PNG streams.
//
//     fuzz_make_corpus fuzz/corpus fuzz/corpus-jpeg fuzz/corpus-icc fuzz/corpus-png
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/bmp/BitmapReader.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/CmykJpeg.h"
#include "tests/support/IccProfile.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/PngImage.h"

namespace {

using quorvanel::BmpBuilder;
using quorvanel::le16;
using quorvanel::le32;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint32_t> greys(std::uint32_t count)
{
    std::vector<std::uint32_t> entries;
    for (std::uint32_t i = 0; i < count; ++i)
        entries.push_back(i * 0xFFFFFF / (count - 1) / 0x010101 * 0x010101);
    return entries;
}

// A grey-palette picture whose pixels are run-length coded: `bits` 8 for RLE8, 4 for RLE4.
BmpBuilder runLengthCoded(std::int32_t width, std::int32_t height, std::uint16_t bits, Bytes encoded)
{
    return BmpBuilder()
        .size(width, height)
        .bits(bits)
        .compression(bits == 8 ? BmpBuilder::BI_RLE8 : BmpBuilder::BI_RLE4)
        .palette(greys(16))
        .pixels(std::move(encoded));
}

BmpBuilder rle8(Bytes encoded)
{
    return runLengthCoded(6, 4, 8, std::move(encoded));
}

BmpBuilder rle4(Bytes encoded)
{
    return runLengthCoded(7, 3, 4, std::move(encoded));
}

Bytes rgba(std::uint32_t pixels)
{
    Bytes values;
    for (std::uint32_t i = 0; i < pixels; ++i)
        values.insert(values.end(), {static_cast<std::uint8_t>(i * 40), 200, static_cast<std::uint8_t>(255 - i * 30),
                                     static_cast<std::uint8_t>(i * 51)});
    return values;
}

Bytes rgb(std::uint32_t pixels)
{
    Bytes values;
    for (std::uint32_t i = 0; i < pixels; ++i)
        values.insert(values.end(), {static_cast<std::uint8_t>(i * 40), 200, static_cast<std::uint8_t>(255 - i * 30)});
    return values;
}

Bytes encoded(const Bytes& bmp, std::uint8_t quality);

std::vector<std::pair<std::string, Bytes>> seeds()
{
    const Bytes bgr{10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes v5Rows = rgb(6);
    return {
        {"os2-core-short-table", BmpBuilder()
                                     .headerSize(12)
                                     .size(3, 2)
                                     .bits(4)
                                     .palette({0x102030, 0xE0D0C0, 0xFF00})
                                     .rows({{0x01, 0x20}, {0x22, 0x10}})
                                     .build()},
        {"os2-header16", BmpBuilder().headerSize(16).size(3, 1).rows({bgr}).build()},
        {"os2-header64-8bit",
         BmpBuilder().headerSize(64).size(3, 1).bits(8).palette(greys(4)).rows({{1, 2, 3}}).build()},
        {"os2-rle24",
         BmpBuilder()
             .headerSize(64)
             .size(4, 3)
             .bits(24)
             .compression(BmpBuilder::BCA_RLE24)
             .pixels({3, 50, 100, 150, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 2, 1, 1, 2, 9, 9, 9, 0, 1})
             .build()},
        {"os2-huffman1d", BmpBuilder()
                              .size(7, 3)
                              .bits(1)
                              .compression(BmpBuilder::BCA_HUFFMAN1D)
                              .palette({0xFFFFFF, 0})
                              .pixels({0x00, 0x18, 0xDC, 0x00, 0x4D, 0x4D, 0xC0, 0x01, 0xB0, 0x10, 0x00, 0x11})
                              .build()},
        {"os2-bitmap-array",
         BmpBuilder().bitmapArray().size(2, 1).bits(8).palette({0x123456, 0x654321}).rows({{1, 0}}).build()},
        {"packed-dib", BmpBuilder().packed().size(3, 1).rows({bgr}).build()},
        {"wince-2bit", BmpBuilder()
                           .size(5, 2)
                           .bits(2)
                           .palette({0, 0x555555, 0xAAAAAA, 0xFF8000})
                           .rows({{0xE4, 0x40}, {0x1B, 0x80}})
                           .build()},
        {"wince-alphabitfields", BmpBuilder()
                                     .size(3, 2)
                                     .bits(32)
                                     .compression(BmpBuilder::BI_ALPHABITFIELDS)
                                     .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
                                     .pixels(le32({0x80FF0000, 0, 0xFF123456, 0x40404040, 1, 2}))
                                     .build()},
        {"v5-alpha-16bit", BmpBuilder()
                               .headerSize(124)
                               .size(2, 1)
                               .bits(16)
                               .compression(BmpBuilder::BI_BITFIELDS)
                               .masks(0x7C00, 0x03E0, 0x001F, 0x8000)
                               .rows({le16({0xFC00, 0x03E0})})
                               .build()},
        {"rgba64", BmpBuilder().size(2, 1).bits(64).pixels(le16({0, 8192, 1024, 8192, 8192, 0, 100, 4096})).build()},
        {"embedded-jpeg",
         BmpBuilder()
             .size(17, 9)
             .bits(0)
             .compression(BmpBuilder::BI_JPEG)
             .pixels(encoded(BmpBuilder().size(17, 9).pixels(Bytes(17 * 9 * 3 + 9 * 1, 90)).build(), 50))
             .build()},
        {"embedded-png", BmpBuilder()
                             .headerSize(124)
                             .size(3, 2)
                             .bits(0)
                             .compression(BmpBuilder::BI_PNG)
                             .pixels(quorvanel::encodePng(3, 2, false, rgb(6)))
                             .build()},
        {"embedded-png-alpha", BmpBuilder()
                                   .size(3, 2)
                                   .bits(0)
                                   .compression(BmpBuilder::BI_PNG)
                                   .pixels(quorvanel::encodePng(3, 2, true, rgba(6)))
                                   .build()},
        {"v5-profile", BmpBuilder()
                           .headerSize(124)
                           .size(3, 2)
                           .colourSpace(BmpBuilder::PROFILE_EMBEDDED)
                           .rows({Bytes(v5Rows.begin(), v5Rows.begin() + 9), Bytes(v5Rows.begin() + 9, v5Rows.end())})
                           .profile(quorvanel::test::swappedRedGreenProfile())
                           .build()},
        {"v5-linked-profile", BmpBuilder()
                                  .headerSize(124)
                                  .size(3, 1)
                                  .colourSpace(BmpBuilder::PROFILE_LINKED)
                                  .rows({bgr})
                                  .profile({'/', 't', 'm', 'p', 0})
                                  .build()},
        {"core-1bit", BmpBuilder()
                          .headerSize(12)
                          .size(9, 2)
                          .bits(1)
                          .palette({0x102030, 0xF0E0D0})
                          .rows({{0xA5, 0x80}, {0x5A, 0x00}})
                          .build()},
        {"core-4bit",
         BmpBuilder().headerSize(12).size(3, 2).bits(4).palette(greys(16)).rows({{0x12, 0x30}, {0xEF, 0xD0}}).build()},
        {"core-8bit",
         BmpBuilder().headerSize(12).size(2, 2).bits(8).palette(greys(256)).rows({{0, 255}, {128, 7}}).build()},
        {"core-24bit", BmpBuilder().headerSize(12).size(3, 1).rows({bgr}).build()},
        {"info-1bit-clrused0",
         BmpBuilder().size(10, 2).bits(1).clrUsed(0).palette({0, 0xFFFFFF}).rows({{0xF0, 0xC0}, {0x0F, 0x40}}).build()},
        {"info-4bit-short-table",
         BmpBuilder().size(4, 2).bits(4).palette({0xFF0000, 0x00FF00}).rows({{0x01, 0x2F}, {0x10, 0xF2}}).build()},
        {"info-8bit-topdown", BmpBuilder().size(3, -2).bits(8).palette(greys(4)).rows({{0, 1, 2}, {3, 2, 1}}).build()},
        {"info-24bit-topdown", BmpBuilder().size(3, -1).rows({bgr}).build()},
        {"info-16bit-555", BmpBuilder().size(3, 1).bits(16).rows({le16({0x7FFF, 0x7C00, 0x001F})}).build()},
        {"info-32bit-plain", BmpBuilder().size(2, 1).bits(32).pixels(le32({0xFF123456, 0x00ABCDEF})).build()},
        {"bitfields-565", BmpBuilder()
                              .size(3, 1)
                              .bits(16)
                              .compression(BmpBuilder::BI_BITFIELDS)
                              .masks(0xF800, 0x07E0, 0x001F)
                              .rows({le16({0xF800, 0x07E0, 0xFFFF})})
                              .build()},
        {"bitfields-101010", BmpBuilder()
                                 .size(2, 1)
                                 .bits(32)
                                 .compression(BmpBuilder::BI_BITFIELDS)
                                 .masks(0x3FF00000, 0x000FFC00, 0x000003FF)
                                 .pixels(le32({0x3FFFFFFF, 0x20080200}))
                                 .build()},
        {"header52-masks", BmpBuilder()
                               .headerSize(52)
                               .size(1, 1)
                               .bits(16)
                               .compression(BmpBuilder::BI_BITFIELDS)
                               .masks(0xF800, 0x07E0, 0x001F)
                               .rows({le16({0x1234})})
                               .build()},
        {"header56-masks", BmpBuilder()
                               .headerSize(56)
                               .size(1, 1)
                               .bits(32)
                               .compression(BmpBuilder::BI_BITFIELDS)
                               .masks(0xFF0000, 0xFF00, 0xFF)
                               .pixels(le32({0x00FF8040}))
                               .build()},
        {"header64-masks-after", BmpBuilder()
                                     .headerSize(64)
                                     .size(1, 1)
                                     .bits(16)
                                     .compression(BmpBuilder::BI_BITFIELDS)
                                     .masks(0x7C00, 0x03E0, 0x001F)
                                     .rows({le16({0x7FFF})})
                                     .build()},
        {"header108-8bit", BmpBuilder().headerSize(108).size(2, 1).bits(8).palette(greys(2)).rows({{1, 0}}).build()},
        {"header124-32bit", BmpBuilder()
                                .headerSize(124)
                                .size(1, 1)
                                .bits(32)
                                .compression(BmpBuilder::BI_BITFIELDS)
                                .masks(0xFF000000, 0xFF0000, 0xFF00)
                                .pixels(le32({0x11223344}))
                                .build()},
        {"rle8-escapes", rle8({3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 2, 2, 1, 2, 9, 0, 0, 0, 1}).build()},
        {"rle8-overrun", rle8({255, 4, 0, 2, 255, 255, 4, 7}).build()},
        {"rle4-escapes", rle4({5, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 2, 1, 1, 2, 0xAB, 0, 1}).build()},
        {"rle4-odd-absolute", rle4({0, 5, 0x12, 0x34, 0x50, 0, 0}).truncate(54 + 64 + 6).build()},
        {"offbits-beyond-file",
         BmpBuilder().size(2, 1).bits(8).palette(greys(3)).rows({{1, 2}}).offBits(0x7FFFFFFF).build()},
        {"offbits-inside-table", BmpBuilder().size(2, 1).bits(8).palette(greys(3)).rows({{1, 2}}).offBits(58).build()},
        {"truncated-pixels", BmpBuilder().size(3, 3).rows({bgr, bgr, bgr}).truncate(54 + 17).build()},
        {"sizeimage-short", BmpBuilder().size(3, 2).rows({bgr, bgr}).sizeImage(5).build()},
        {"wider-than-jpeg",
         BmpBuilder().size(65501, 1).bits(1).palette({0, 0xFFFFFF}).pixels(Bytes(8188, 0x33)).build()},
        {"zero-width", BmpBuilder().size(0, 5).bits(8).build()},
        {"tall-narrow", BmpBuilder().size(1, 300).bits(8).palette(greys(2)).pixels(Bytes(1200, 1)).build()},
    };
}

Bytes encoded(const Bytes& bmp, std::uint8_t quality)
{
    quorvanel::TJPEGImage jpeg;
    jpeg.setSettings({.quality = quality});
    jpeg.Assign(quorvanel::readBitmap(quorvanel::sharedBytes(bmp)));
    jpeg.Compress();
    return {jpeg.encodedData().begin(), jpeg.encodedData().end()};
}

// A camera's file as the converter carries it over: an EXIF orientation, an XMP packet, a comment.
Bytes withCarriedMetadata(const Bytes& jpeg)
{
    using namespace std::string_view_literals;
    const std::string_view xmp = "http://ns.adobe.com/xap/1.0/\0<x tiff:Orientation=\"6\"/>"sv;
    const std::string_view comment = "taken by Quorvanel"sv;
    Bytes result = quorvanel::test::withSegmentFirst(jpeg, 0xFE, Bytes(comment.begin(), comment.end()));
    result = quorvanel::test::withSegmentFirst(result, 0xE1, Bytes(xmp.begin(), xmp.end()));
    return quorvanel::test::withExifOrientation(result, 6);
}

std::vector<std::pair<std::string, Bytes>> jpegSeeds()
{
    const Bytes gradientBmp = quorvanel::test::gradientBmp(17, 9);
    const Bytes gradient = encoded(gradientBmp, 75);
    return {
        {"one-pixel", encoded(BmpBuilder().size(1, 1).rows({{10, 20, 30}}).build(), 100)},
        {"gradient-17x9", gradient},
        {"gradient-quality-1", encoded(gradientBmp, 1)},
        {"gradient-cut-in-scan", Bytes(gradient.begin(), gradient.end() - 40)},
        {"gradient-claiming-4096x4097", quorvanel::test::claimingSize(gradient, 4096, 4097)},
        {"cmyk", quorvanel::test::cmykJpeg(5, 3, rgba(15), quorvanel::test::InkSpace::Cmyk)},
        {"ycck", quorvanel::test::cmykJpeg(5, 3, rgba(15), quorvanel::test::InkSpace::Ycck)},
        {"gradient-with-exif-xmp-comment", withCarriedMetadata(gradient)},
    };
}

std::vector<std::pair<std::string, Bytes>> profileSeeds()
{
    return {{"srgb", quorvanel::test::srgbProfile()}, {"swapped-red-green", quorvanel::test::swappedRedGreenProfile()}};
}

std::vector<std::pair<std::string, Bytes>> pngSeeds()
{
    return {{"rgb", quorvanel::encodePng(4, 3, false, rgb(12))}, {"rgba", quorvanel::encodePng(4, 3, true, rgba(12))}};
}

bool writeAll(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& files,
              const char* extension)
{
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder / (name + extension), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "fuzz_make_corpus: cannot write %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: fuzz_make_corpus BMP-FOLDER JPEG-FOLDER ICC-FOLDER PNG-FOLDER\n");
        return 2;
    }
    return writeAll(argv[1], seeds(), ".bmp") && writeAll(argv[2], jpegSeeds(), ".jpg") &&
                   writeAll(argv[3], profileSeeds(), ".icc") && writeAll(argv[4], pngSeeds(), ".png")
               ? 0
               : 1;
}
