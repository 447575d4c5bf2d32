// A JPEG source's EXIF, XMP and comments go into its converted file, right after the JFIF marker: the
// EXIF upright and without its thumbnail, whatever its directories hold, and nothing of it when it
// cannot be rewritten safely. The TIFF data is built here a directory at a time, so that each hostile
// layout is a few lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/jpeg/decoder/ExifRewrite.h"
#include "conversion/jpeg/decoder/JpegMarkers.h"
#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/decoder/MetadataToCarry.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

constexpr std::uint16_t orientationTag = 274;
constexpr std::uint16_t asciiType = 2;
constexpr std::uint16_t shortType = 3;
constexpr std::uint16_t longType = 4;
constexpr std::uint16_t rationalType = 5;

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;  // an offset, or a SHORT or LONG held in the entry
};

// Big-endian TIFF data; the first directory's offset is set with firstDirectory().
class Tiff {
public:
    Bytes bytes{'M', 'M', 0, 42, 0, 0, 0, 0};

    [[nodiscard]] std::uint32_t end() const { return static_cast<std::uint32_t>(bytes.size()); }
    // Where a directory of `entries` entries appended next would end.
    [[nodiscard]] std::uint32_t endAfterDirectory(std::size_t entries) const
    {
        return end() + 2 + 12 * static_cast<std::uint32_t>(entries) + 4;
    }
    void put16(std::uint32_t value)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    void put32(std::uint32_t value)
    {
        put16(value >> 16);
        put16(value & 0xFFFF);
    }
    void set32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    void firstDirectory(std::uint32_t offset) { set32(4, offset); }
    // Appends a directory; its offset.
    std::uint32_t directory(const std::vector<Entry>& entries, std::uint32_t next = 0)
    {
        const std::uint32_t at = end();
        put16(static_cast<std::uint32_t>(entries.size()));
        for (const Entry& entry : entries) {
            put16(entry.tag);
            put16(entry.type);
            put32(entry.count);
            // A SHORT held in the entry sits in its first two bytes.
            put32(entry.type == shortType && entry.count == 1 ? entry.value << 16 : entry.value);
        }
        put32(next);
        return at;
    }
    std::uint32_t append(const Bytes& data)
    {
        const std::uint32_t at = end();
        bytes.insert(bytes.end(), data.begin(), data.end());
        return at;
    }
};

std::uint32_t read16(const Bytes& data, std::size_t at)
{
    return std::uint32_t{data[at]} << 8 | data[at + 1];
}
std::uint32_t read32(const Bytes& data, std::size_t at)
{
    return read16(data, at) << 16 | read16(data, at + 2);
}

// What a camera writes: the first directory with its orientation, the EXIF directory with the date
// taken and the stored picture's size (37 × 22), the GPS directory with the latitude, then the
// thumbnail's directory and the thumbnail last.
struct CameraExif {
    Tiff tiff;
    std::uint32_t exifDirectory = 0;
    std::uint32_t thumbnailDirectory = 0;
};

// The size of the picture the tests' camera files hold, shown turned a quarter.
constexpr ShownSize shownTurned{22, 37};

CameraExif cameraExif(std::uint32_t orientation)
{
    CameraExif camera;
    Tiff& tiff = camera.tiff;
    tiff.firstDirectory(8);
    const std::uint32_t exifAt = tiff.endAfterDirectory(4);
    const std::uint32_t dateAt = exifAt + 2 + 3 * 12 + 4;
    const std::uint32_t gpsAt = dateAt + 20;
    const std::uint32_t latitudeAt = gpsAt + 2 + 2 * 12 + 4;
    const std::uint32_t thumbnailDirectoryAt = latitudeAt + 24;
    const std::uint32_t thumbnailAt = thumbnailDirectoryAt + 2 + 3 * 12 + 4;
    const Bytes thumbnail{0xFF, 0xD8, 0xFF, 0xD9, 't', 'h', 'u', 'm', 'b'};
    tiff.directory({{271, asciiType, 4, 0x51564C00},  // "QVL"
                    {orientationTag, shortType, 1, orientation},
                    {0x8769, longType, 1, exifAt},
                    {0x8825, longType, 1, gpsAt}},
                   thumbnailDirectoryAt);
    camera.exifDirectory =
        tiff.directory({{0x9003, asciiType, 20, dateAt}, {0xA002, shortType, 1, 37}, {0xA003, shortType, 1, 22}});
    tiff.append({'2', '0', '2', '6', ':', '1', '2', ':', '1', '8', ' ', '0', '1', ':', '0', '2', ':', '0', '3', 0});
    tiff.directory({{1, asciiType, 2, 0x4E000000}, {2, rationalType, 3, latitudeAt}});
    tiff.append({0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 25, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1});
    camera.thumbnailDirectory = tiff.directory({{259, shortType, 1, 6},
                                                {0x0201, longType, 1, thumbnailAt},
                                                {0x0202, longType, 1, static_cast<std::uint32_t>(thumbnail.size())}});
    tiff.append(thumbnail);
    return camera;
}

// Checks what every rewritten EXIF must be: a first directory within the data, every orientation in it
// a SHORT of 1, no link to a thumbnail directory.
void expectUprightWithoutThumbnail(const Bytes& tiff)
{
    ASSERT_GE(tiff.size(), 8u);
    const std::uint32_t first = read32(tiff, 4);
    ASSERT_LE(std::uint64_t{first} + 2, tiff.size());
    const std::uint32_t entries = read16(tiff, first);
    ASSERT_LE(std::uint64_t{first} + 2 + 12 * entries + 4, tiff.size());
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = first + 2 + 12 * i;
        if (read16(tiff, at) == orientationTag) {
            EXPECT_EQ((Bytes{tiff.begin() + static_cast<std::ptrdiff_t>(at) + 2,
                             tiff.begin() + static_cast<std::ptrdiff_t>(at) + 12}),
                      (Bytes{0, 3, 0, 0, 0, 1, 0, 1, 0, 0}));
        }
    }
    EXPECT_EQ(read32(tiff, first + 2 + 12 * entries), 0u);
}

// As cameras lay it out, the thumbnail ends the data: it is cut off there, and nothing else changes
// but the orientation's value, the first directory's link and the picture's size, now the one shown.
TEST(ExifRewrite, CameraLayoutLosesItsThumbnailAndTurnsUpright)
{
    const CameraExif camera = cameraExif(6);
    Bytes expected(camera.tiff.bytes.begin(), camera.tiff.bytes.begin() + camera.thumbnailDirectory);
    expected[8 + 2 + 12 + 8 + 1] = 1;                  // the orientation's value
    std::fill_n(expected.begin() + 8 + 2 + 48, 4, 0);  // the link after the first directory's four entries
    // The EXIF directory's second and third entries, after their tags: a LONG of the width, the height.
    const Bytes width{0, 4, 0, 0, 0, 1, 0, 0, 0, 22};
    const Bytes height{0, 4, 0, 0, 0, 1, 0, 0, 0, 37};
    std::copy(width.begin(), width.end(), expected.begin() + camera.exifDirectory + 2 + 12 + 2);
    std::copy(height.begin(), height.end(), expected.begin() + camera.exifDirectory + 2 + 24 + 2);
    EXPECT_EQ(uprightExifWithoutThumbnail(camera.tiff.bytes, shownTurned), expected);
}

struct HostileExif {
    const char* name;
    Bytes tiff;
    bool dropped;  // else rewritten, upright and without a thumbnail
};

std::vector<HostileExif> hostileExifs()
{
    std::vector<HostileExif> cases;
    const auto add = [&](const char* name, const Tiff& tiff, bool dropped) {
        cases.push_back({name, tiff.bytes, dropped});
    };
    {
        Tiff tiff;
        tiff.bytes.resize(7);
        add("shorter than its header", tiff, true);
    }
    {
        Tiff tiff;
        tiff.bytes[0] = 'X';
        tiff.directory({{orientationTag, shortType, 1, 6}});
        tiff.firstDirectory(8);
        add("no byte order", tiff, true);
    }
    {
        Tiff tiff;
        tiff.directory({{orientationTag, shortType, 1, 6}});
        tiff.firstDirectory(0xFFFFFFF0);
        add("first directory far outside", tiff, true);
    }
    {
        Tiff tiff;
        tiff.firstDirectory(8);
        tiff.directory({{orientationTag, shortType, 1, 6}});
        tiff.bytes[9] = 200;  // 200 entries claimed, one there
        add("entries beyond the end", tiff, true);
    }
    {
        Tiff tiff;
        tiff.firstDirectory(8);
        tiff.directory({{orientationTag, shortType, 1, 6}}, 8);
        add("thumbnail directory is the first directory", tiff, true);
    }
    {
        Tiff tiff;
        tiff.firstDirectory(8);
        const std::uint32_t thumbnailAt = tiff.endAfterDirectory(1);
        tiff.directory({{orientationTag, shortType, 1, 6}}, thumbnailAt);
        tiff.directory({{0x0201, longType, 1, 4}, {0x0202, longType, 1, 20}});
        add("thumbnail over the first directory", tiff, true);
    }
    {
        Tiff tiff;
        tiff.firstDirectory(8);
        const std::uint32_t thumbnailAt = tiff.endAfterDirectory(2);
        tiff.directory({{orientationTag, shortType, 1, 6}, {0x8769, longType, 1, 8}}, thumbnailAt);
        tiff.directory({{0x0201, longType, 1, 0xFFFFFFF0}, {0x0202, longType, 1, 0xFFFFFFFF}});
        add("EXIF directory is the first, thumbnail far outside", tiff, false);
    }
    {
        Tiff tiff;
        tiff.firstDirectory(8);
        tiff.directory({{orientationTag, shortType, 0xFFFFFFFF, 0xFFFFFF00},
                        {orientationTag, 12, 0x40000000, 8},
                        {0x8825, longType, 1, 0xFFFFFFFF},
                        {0x8769, 13, 1, 20}},
                       0xFFFFFFFF);
        add("huge counts, orientations out of line, directories outside", tiff, false);
    }
    {
        // The thumbnail's directory before the GPS values: zeroed, since cutting it off would lose them.
        Tiff tiff;
        tiff.firstDirectory(8);
        const std::uint32_t thumbnailAt = tiff.endAfterDirectory(2);
        const std::uint32_t latitudeAt = thumbnailAt + 2 + 12 + 4;
        tiff.directory({{orientationTag, shortType, 1, 8}, {0x8825, longType, 1, latitudeAt + 24}}, thumbnailAt);
        tiff.directory({{259, shortType, 1, 6}});
        tiff.append(Bytes(24, 7));
        tiff.directory({{2, rationalType, 3, latitudeAt}});
        add("thumbnail directory in the middle", tiff, false);
    }
    return cases;
}

TEST(ExifRewrite, HostileDataIsRewrittenUprightOrDropped)
{
    for (const HostileExif& c : hostileExifs()) {
        SCOPED_TRACE(c.name);
        const Bytes rewritten = uprightExifWithoutThumbnail(c.tiff, shownTurned);
        if (c.dropped) {
            EXPECT_TRUE(rewritten.empty());
            continue;
        }
        ASSERT_FALSE(rewritten.empty());
        EXPECT_LE(rewritten.size(), c.tiff.size());
        expectUprightWithoutThumbnail(rewritten);
    }
}

// Every truncation of a camera's data and every byte of it changed: nothing is read outside the data,
// and what is not dropped is upright.
TEST(ExifRewrite, EveryCutAndEveryChangedByteStaysSafe)
{
    const Bytes whole = cameraExif(6).tiff.bytes;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes rewritten = uprightExifWithoutThumbnail(std::span(whole).first(size), shownTurned);
        if (!rewritten.empty())
            expectUprightWithoutThumbnail(rewritten);
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const std::uint8_t value : Bytes{0x00, 0x01, 0x08, 0x80, 0xFF}) {
            Bytes changed = whole;
            changed[at] = value;
            const Bytes rewritten = uprightExifWithoutThumbnail(changed, shownTurned);
            if (!rewritten.empty())
                expectUprightWithoutThumbnail(rewritten);
        }
    }
}

Bytes text(std::string_view characters)
{
    return {characters.begin(), characters.end()};
}

TEST(XmpRewrite, OrientationBecomesOneOrThePacketIsDropped)
{
    struct Case {
        const char* packet;
        std::optional<const char*> expected;  // nothing: dropped
    };
    const Case cases[] = {
        {R"(<rdf:Description tiff:Orientation="6" tiff:Make="QVL"/>)",
         R"(<rdf:Description tiff:Orientation="1" tiff:Make="QVL"/>)"},
        {"<tiff:Orientation>8</tiff:Orientation><tiff:Orientation> 12 </tiff:Orientation>",
         "<tiff:Orientation>1</tiff:Orientation><tiff:Orientation>1</tiff:Orientation>"},
        {"<x t:Orientation = '3'/>", "<x t:Orientation = '1'/>"},
        {"<x tiff:OrientationNote=\"6\" dc:title=\"Orientation\"/>",
         "<x tiff:OrientationNote=\"6\" dc:title=\"Orientation\"/>"},
        {"<tiff:Orientation><rdf:Seq>6</rdf:Seq></tiff:Orientation>", std::nullopt},
        {"<x tiff:Orientation=\"six\"/>", std::nullopt},
        {"<x tiff:Orientation=\"6", std::nullopt},
        {"<x tiff:Orientation", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet);
        const auto rewritten = uprightXmp(text(c.packet));
        ASSERT_EQ(rewritten.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(*rewritten, text(*c.expected));
        }
    }
}

// --- Into the converted file -------------------------------------------------------------------------

const Bytes xmpIdentifier = text(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29));

Bytes exifPayload(const Bytes& tiff)
{
    const Bytes identifier{'E', 'x', 'i', 'f', 0, 0};
    Bytes payload(identifier.size() + tiff.size());
    std::copy(tiff.begin(), tiff.end(), std::copy(identifier.begin(), identifier.end(), payload.begin()));
    return payload;
}

Bytes xmpPayload(std::string_view packet)
{
    Bytes payload(xmpIdentifier.size() + packet.size());
    std::copy(packet.begin(), packet.end(), std::copy(xmpIdentifier.begin(), xmpIdentifier.end(), payload.begin()));
    return payload;
}

// A camera's file, 37 × 22 stored and turned a quarter by its EXIF (so that it is decoded whole and
// encoded in stripes), with an XMP packet and two comments.
Bytes cameraJpeg(const TempDir& folder)
{
    const std::string bmp = folder.file("camera.bmp");
    test::writePlainBmp24(bmp, 37, 22, test::gradientRgb(37, 22));
    Bytes jpeg = test::cjpegBytesWith(bmp, {"-quality", "95"});
    jpeg = test::withSegmentFirst(jpeg, 0xFE, text("second comment"));
    jpeg = test::withSegmentFirst(jpeg, 0xFE, text("first comment"));
    jpeg = test::withSegmentFirst(jpeg, 0xE1, xmpPayload(R"(<x tiff:Orientation="6"/>)"));
    return test::withSegmentFirst(jpeg, 0xE1, exifPayload(cameraExif(6).tiff.bytes));
}

Bytes converted(const TempDir& folder, const Bytes& source, const JpegSettings& settings, unsigned threads)
{
    test::writeFileBytes(folder.file("source.jpg"), source);
    TPicture holder;
    convertirBMPJPEG(holder, folder.file("source.jpg"), folder.file("out.jpg"), {.jpeg = settings},
                     {.threads = threads});
    return test::readFileBytes(folder.file("out.jpg"));
}

bool isCarried(const test::JpegSegment& segment)
{
    return segment.marker == 0xE1 || segment.marker == 0xFE;
}

// In every form and on any number of threads: the same bytes, the carried segments right after JFIF's,
// which are all that sets the file apart from one written without them, and no warning from djpeg.
TEST(MetadataCarry, CarriedRightAfterJfifInEveryFormAndThreadCount)
{
    TempDir folder;
    const Bytes source = cameraJpeg(folder);
    const Bytes expectedExif = exifPayload(uprightExifWithoutThumbnail(cameraExif(6).tiff.bytes, shownTurned));
    for (const test::NamedJpegForm* form :
         {&test::baselineForm(), &test::otherJpegForm("optimized"), &test::otherJpegForm("progressive")}) {
        SCOPED_TRACE(form->name);
        JpegSettings settings = form->at(75);
        settings.carryMetadata = true;
        const Bytes written = converted(folder, source, settings, 1);
        EXPECT_EQ(converted(folder, source, settings, 4), written);

        const std::vector<test::JpegSegment> segments = test::segmentsBeforeScan(written);
        ASSERT_GE(segments.size(), 5u);
        EXPECT_EQ(segments[0].marker, 0xE0);
        EXPECT_EQ(segments[1].marker, 0xE1);
        EXPECT_EQ(segments[1].payload, expectedExif);
        EXPECT_EQ(segments[2].marker, 0xE1);
        EXPECT_EQ(segments[2].payload, xmpPayload(R"(<x tiff:Orientation="1"/>)"));
        EXPECT_EQ(segments[3].marker, 0xFE);
        EXPECT_EQ(segments[3].payload, text("first comment"));
        EXPECT_EQ(segments[4].marker, 0xFE);
        EXPECT_EQ(segments[4].payload, text("second comment"));
        EXPECT_EQ(std::ranges::count_if(segments, isCarried), 4);

        settings.carryMetadata = false;
        EXPECT_EQ(test::withoutSegments(written, isCarried), converted(folder, source, settings, 4));
        test::writeFileBytes(folder.file("written.jpg"), written);
        EXPECT_NO_THROW(test::djpegToBmp(folder.file("written.jpg"), folder.file("decoded.bmp")));
    }
}

// Comments are read up to the limit on what a source's markers may hold, those beyond it dropped; the
// EXIF comes first whatever precedes it, since the picture's orientation depends on it.
TEST(MetadataCarry, MarkersBeyondTheLimitAreDropped)
{
    TempDir folder;
    const Bytes comment(60000, 'c');
    Bytes source = cameraJpeg(folder);
    for (int i = 0; i < 20; ++i)
        source = test::withSegmentFirst(source, 0xFE, comment);
    JpegSettings settings;
    settings.carryMetadata = true;
    const Bytes written = converted(folder, source, settings, 2);
    const std::vector<test::JpegSegment> segments = test::segmentsBeforeScan(written);
    const auto count = [&](std::uint8_t marker) {
        return std::ranges::count(segments, marker, &test::JpegSegment::marker);
    };
    // The large comments that fit, then the XMP and the two short comments, which still do.
    EXPECT_EQ(count(0xFE), static_cast<std::ptrdiff_t>(carriedMarkersLimit / comment.size() + 2));
    EXPECT_EQ(count(0xE1), 2);
    EXPECT_EQ(segments[1].payload[0], 'E');
}

}  // namespace
}  // namespace quorvanel
