// readBitmap and expandRowToBgr over the shared picture suite, read from the files as a conversion reads
// them: every good file (and b/rgb16-880.bmp) gives exactly its reference picture's RGB pixels, and every bad file
// gives the picture or the error pinned for it below, so that a change in how damage is handled shows up here. The
// listings of g/ and b/ are checked against the tables, so a file added to the suite cannot go untested.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "conversion/bmp/BitmapReader.h"
#include "conversion/bmp/RowExpander.h"
#include "conversion/files/SourceFile.h"
#include "conversion/model/Exceptions.h"
#include "tests/support/BmpSuite.h"
#include "tests/support/PngImage.h"

namespace quorvanel {
namespace {

TBitmap readSuiteBitmap(const std::string& relative)
{
    return readBitmap(openSourceFile(test::suitePath(relative)));
}

std::set<std::string> suiteFiles(const std::string& folder)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(test::suitePath(folder))) {
        if (entry.path().extension() == ".bmp")
            files.insert(folder + "/" + entry.path().filename().string());
    }
    return files;
}

class SuitePictureMatchesReference : public testing::TestWithParam<test::SuitePicture> { };

TEST_P(SuitePictureMatchesReference, PixelForPixel)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    const TBitmap bitmap = readSuiteBitmap(GetParam().bmp);
    const PngImage reference = readPng(test::suitePath(GetParam().reference));
    ASSERT_EQ(bitmap.Width(), reference.width);
    ASSERT_EQ(bitmap.Height(), reference.height);

    std::vector<std::uint8_t> bgr(std::size_t{bitmap.Width()} * 3);
    // The odd columns, sampled as the preview samples a wide row: the same pixels as the whole row's.
    std::vector<std::uint32_t> oddColumns;
    for (std::uint32_t x = 1; x < bitmap.Width(); x += 2)
        oddColumns.push_back(x);
    std::vector<std::uint8_t> sampled(oddColumns.size() * 3);
    const auto rows = bitmap.rowReader();
    std::span<const std::uint8_t> stored;
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        ASSERT_TRUE(rows->row(y, stored));
        expandRowToBgr(bitmap, stored, bgr);
        expandColumnsToBgr(bitmap, stored, oddColumns, sampled);
        for (std::size_t i = 0; i < oddColumns.size(); ++i)
            ASSERT_TRUE(std::equal(&sampled[3 * i], &sampled[3 * i + 3], &bgr[3 * std::size_t{oddColumns[i]}]))
                << "sampled column " << oddColumns[i] << ", y " << y << " differs from the whole row's";
        const std::uint8_t* expected = reference.rgb.data() + y * bgr.size();
        for (std::uint32_t x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* got = &bgr[3 * x];
            ASSERT_TRUE(got[2] == expected[3 * x] && got[1] == expected[3 * x + 1] && got[0] == expected[3 * x + 2])
                << "first difference at x " << x << ", y " << y << ": got RGB " << int{got[2]} << "," << int{got[1]}
                << "," << int{got[0]} << ", expected " << int{expected[3 * x]} << "," << int{expected[3 * x + 1]} << ","
                << int{expected[3 * x + 2]};
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, SuitePictureMatchesReference, testing::ValuesIn(test::suitePictures()),
                         [](const auto& paramInfo) { return test::suiteTestName(paramInfo.param); });

TEST(BmpSuite, EveryGoodFileHasAReference)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    std::set<std::string> listed;
    for (const auto& picture : test::suitePictures())
        listed.insert(picture.bmp);
    for (const auto& file : suiteFiles("g"))
        EXPECT_TRUE(listed.contains(file)) << file << " has no reference in BmpSuite.h";
}

// What a bad file gives: "W x H #hash" for a picture, where the hash covers the expanded pixels (of every
// row, or of the top and bottom rows when the picture is huge), or the exception's message.
struct BadFile {
    std::string bmp;
    std::string outcome;

    friend void PrintTo(const BadFile& file, std::ostream* out) { *out << file.bmp; }
};

std::string hexHash(std::uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string outcomeOf(const std::string& bmp)
{
    try {
        const TBitmap bitmap = readSuiteBitmap(bmp);
        std::vector<std::uint32_t> rows;
        if (std::uint64_t{bitmap.Width()} * bitmap.Height() <= (1u << 20)) {
            for (std::uint32_t y = 0; y < bitmap.Height(); ++y)
                rows.push_back(y);
        } else {
            rows = {0, bitmap.Height() - 1};
        }
        std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
        std::vector<std::uint8_t> bgr(std::size_t{bitmap.Width()} * 3);
        for (const std::uint32_t y : rows) {
            expandRowToBgr(bitmap, y, bgr);
            for (const std::uint8_t byte : bgr)
                hash = (hash ^ byte) * 0x100000001b3;
        }
        return std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) + " #" + hexHash(hash);
    } catch (const Exception& e) {
        return e.what();
    }
}

const std::string readError = "Stream read error";
const std::string notValid = "Bitmap image is not valid";
// What g/pal1.bmp gives: the damage in these files does not touch the pixels.
const std::string pal1Picture = "127 x 64 #93cb10c47d28db4d";

const std::vector<BadFile>& badFiles()
{
    static const std::vector<BadFile> files{
        {"b/badbitcount.bmp", notValid},
        {"b/badbitssize.bmp", pal1Picture},
        {"b/baddens1.bmp", pal1Picture},
        {"b/baddens2.bmp", pal1Picture},
        {"b/badfilesize.bmp", pal1Picture},
        {"b/badheadersize.bmp", pal1Picture},
        {"b/badpalettesize.bmp", readError},
        {"b/badplanes.bmp", notValid},
        {"b/badrle.bmp", "127 x 64 #a5a6bc0cb17e1c4b"},
        {"b/badrle4.bmp", "127 x 64 #e31707e0a7128791"},
        {"b/badrle4bis.bmp", "127 x 64 #36648e94e624f532"},
        {"b/badrle4ter.bmp", "127 x 64 #03b195bb3f789f32"},
        {"b/badrlebis.bmp", "127 x 64 #25a6a0c9e079018f"},
        {"b/badrleter.bmp", "127 x 64 #9ecf44e16f5d22e2"},
        {"b/badwidth.bmp", notValid},
        {"b/pal8badindex.bmp", "127 x 64 #843b5cf1e4e8a9f1"},
        {"b/reallybig.bmp", readError},  // pixels its file does not hold
        {"b/rgb16-880.bmp", "127 x 64 #cc31465d6ccd4958"},
        {"b/rletopdown.bmp", notValid},
        {"b/shortfile.bmp", readError},
    };
    return files;
}

class BadSuiteFile : public testing::TestWithParam<BadFile> { };

TEST_P(BadSuiteFile, GivesItsPinnedOutcome)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    EXPECT_EQ(outcomeOf(GetParam().bmp), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, BadSuiteFile, testing::ValuesIn(badFiles()), [](const auto& paramInfo) {
    return test::suiteTestName({paramInfo.param.bmp, ""});
});

TEST(BmpSuite, EveryBadFileIsPinned)
{
    QUORVANEL_SKIP_WITHOUT_BMPSUITE();
    std::set<std::string> pinned;
    for (const auto& file : badFiles())
        pinned.insert(file.bmp);
    EXPECT_EQ(suiteFiles("b"), pinned);
}

}  // namespace
}  // namespace quorvanel
