// The extension a path is loaded by, the destination proposed for it, the kinds registered, and the
// final period of the error text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "conversion/PathRules.h"
#include "conversion/PictureKinds.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/MessageFormat.h"

namespace quorvanel {
namespace {

// Checks small text and byte rules with fixed inputs and exact expected results. The path rows
// feed one parameterised test, which asks for both the extension and the proposed destination, so
// the two answers are held to the same idea of where a name's extension starts. The remaining
// tests stand alone: they look picture kinds up by extension or by leading bytes, then pin how
// error text is completed and how message markers are filled. No state is shared between tests.
struct PathCase {
    const char* path;
    const char* extension;
    const char* destination;

    // GoogleTest finds this overload by argument-dependent lookup and names a failing case by its
    // path.
    friend void PrintTo(const PathCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }
};

class PathRules : public ::testing::TestWithParam<PathCase> { };

TEST_P(PathRules, ExtensionAndDerivedDestination)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(pictureExtension(c.path), c.extension);
    EXPECT_EQ(derivedDestination(c.path), c.destination);
}

// Only a period after the last backslash, slash or colon starts an extension, so the one in
// mis.fotos is ignored and .jpg is appended. A trailing period gives an empty extension yet is
// replaced, not doubled: casa. becomes casa.jpg. A source already ending in .jpg gets its own path
// back.
INSTANTIATE_TEST_SUITE_P(
    WindowsAndLinuxPaths, PathRules,
    ::testing::Values(PathCase{R"(C:\fotos\casa.bmp)", "bmp", R"(C:\fotos\casa.jpg)"},
                      PathCase{R"(C:\fotos\CASA.BMP)", "BMP", R"(C:\fotos\CASA.jpg)"},
                      PathCase{R"(C:\f)", "", R"(C:\f.jpg)"}, PathCase{R"(C:\fotos\casa.)", "", R"(C:\fotos\casa.jpg)"},
                      PathCase{R"(C:\mis.fotos\casa)", "", R"(C:\mis.fotos\casa.jpg)"},
                      PathCase{"casa.tar.bmp", "bmp", "casa.tar.jpg"}, PathCase{"C:casa", "", "C:casa.jpg"},
                      PathCase{"C:casa.bmp", "bmp", "C:casa.jpg"}, PathCase{"mis.fotos:casa", "", "mis.fotos:casa.jpg"},
                      PathCase{"", "", ".jpg"},
                      PathCase{"/home/ana/mis.fotos/casa", "", "/home/ana/mis.fotos/casa.jpg"},
                      PathCase{"/home/ana/fotos/casa.bmp", "bmp", "/home/ana/fotos/casa.jpg"},
                      PathCase{"./.bmp", "bmp", "./.jpg"}, PathCase{"foto.jpg", "jpg", "foto.jpg"}));

TEST(PictureKinds, FoundWithoutRegardToCase)
{
    // Asserted, not expected: the next line dereferences the result.
    ASSERT_TRUE(findPictureKind("BmP"));
    EXPECT_EQ(findPictureKind("BmP")->graphicClass, GraphicClass::Bitmap);
    EXPECT_EQ(findPictureKind("Dib")->graphicClass, GraphicClass::Bitmap);
    EXPECT_EQ(findPictureKind("JPEG")->graphicClass, GraphicClass::JpegImage);
    EXPECT_EQ(findPictureKind("ico")->description, "Icons");
    EXPECT_FALSE(findPictureKind(""));
    // The whole extension must match; neither a shorter nor a longer one will do.
    EXPECT_FALSE(findPictureKind("bm"));
    EXPECT_FALSE(findPictureKind("bmpx"));
}

// Bytes without a name are told by their first two: a kind without a signature (.dib) or without pixels
// is never chosen, not even for bytes that are all zero.
TEST(PictureKinds, DataToldByItsFirstBytes)
{
    const auto classOf = [](std::uint8_t first, std::uint8_t second) {
        const auto kind = findPictureKindOfData({first, second});
        // The explicit optional gives both branches a common type, so finding no kind compares
        // equal to nullopt.
        return kind ? std::optional(kind->graphicClass) : std::nullopt;
    };
    EXPECT_EQ(classOf('B', 'M'), GraphicClass::Bitmap);
    EXPECT_EQ(classOf('B', 'A'), GraphicClass::Bitmap);
    EXPECT_EQ(classOf(0xFF, 0xD8), GraphicClass::JpegImage);
    EXPECT_EQ(classOf(0, 0), std::nullopt);
    EXPECT_EQ(classOf('M', 'Z'), std::nullopt);
    EXPECT_EQ(classOf(0xD8, 0xFF), std::nullopt);
}

// The period is 0x2E: the digit 2 (0x32) sorts after it and gains one, while a closing parenthesis
// (0x29) and a space (0x20) do not. The last byte of the accented name, 0xA9, is 169 unsigned but
// would be negative as a signed char.
TEST(DisplayText, AddsAPeriodOnlyAfterCharactersThatSortAfterIt)
{
    EXPECT_EQ(displayText("Bitmap image is not valid"), "Bitmap image is not valid.");
    EXPECT_EQ(displayText("Cannot open file /tmp/a.bmp"), "Cannot open file /tmp/a.bmp.");
    EXPECT_EQ(displayText("JPEG error #42"), "JPEG error #42.");
    EXPECT_EQ(displayText("Cannot create file caf\xC3\xA9"),
              "Cannot create file caf\xC3\xA9.");  // bytes compare unsigned
    EXPECT_EQ(displayText("Unknown picture file extension (.)"), "Unknown picture file extension (.)");
    EXPECT_EQ(displayText("ends in a space "), "ends in a space ");
    EXPECT_EQ(displayText("ends in a period."), "ends in a period.");
    EXPECT_EQ(displayText(""), "");
}

// A value holding a marker (a file named "%s.bmp") is never filled itself.
TEST(FormatMessage, FillsEachMarkerOnceLeftToRight)
{
    EXPECT_EQ(formatMessage("Destination %s is also the destination of %s", {"%s.jpg", "%d.bmp"}),
              "Destination %s.jpg is also the destination of %d.bmp");
    EXPECT_EQ(formatMessage("System Error.  Code: %d.\r\n%s", {"5", "Access denied"}),
              "System Error.  Code: 5.\r\nAccess denied");
    // A percent sign followed by a space is plain text and uses up no value.
    EXPECT_EQ(formatMessage("100% of %s", {"it"}), "100% of it");
    // With the values used up, a leftover marker stays as written.
    EXPECT_EQ(formatMessage("%s and %s", {"one"}), "one and %s");
}

}  // namespace
}  // namespace quorvanel
