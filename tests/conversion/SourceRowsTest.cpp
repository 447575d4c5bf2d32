// The stored rows of an uncompressed picture as a conversion reads them: from the open file, a chunk
// of rows at a time. Every chunk length, both row orders, readers over bands (as the stripe encoder's
// threads read) and rows asked out of order give the stored bytes, the last stored row without its
// padding included; a file that shrinks after it was opened fails the rows it no longer holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/files/SourceFile.h"
#include "conversion/model/StoredRows.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t height = 37;
constexpr std::size_t stride = 12;
constexpr std::uint64_t offset = 10;                      // where the rows start in the file
constexpr std::uint64_t available = height * stride - 2;  // the last stored row lacks two bytes

// A file of `offset` bytes, then the stored rows, each byte telling its row and place.
std::string writeRows(const test::TempDir& folder)
{
    Bytes file(offset, 0xEE);
    for (std::size_t i = 0; i < available; ++i)
        file.push_back(static_cast<std::uint8_t>(i / stride * 7 + i % stride));
    const std::string path = folder.file("rows");
    test::writeFileBytes(path, file);
    return path;
}

Bytes expectedRow(std::uint32_t rowFromTop, bool topDown)
{
    const std::size_t stored = topDown ? rowFromTop : height - 1 - rowFromTop;
    const std::size_t length = std::min<std::size_t>(stride, available - stored * stride);
    Bytes row;
    for (std::size_t i = stored * stride; i < stored * stride + length; ++i)
        row.push_back(static_cast<std::uint8_t>(i / stride * 7 + i % stride));
    return row;
}

Bytes rowFrom(StoredRowReader& reader, std::uint32_t rowFromTop)
{
    std::span<const std::uint8_t> stored;
    EXPECT_TRUE(reader.row(rowFromTop, stored)) << "row " << rowFromTop;
    return {stored.begin(), stored.end()};
}

TEST(SourceRows, EveryChunkLengthOrderAndBandGivesTheStoredRows)
{
    test::TempDir folder;
    const auto file = openSourceFile(writeRows(folder));
    for (const bool topDown : {false, true}) {
        for (const std::size_t chunkBytes : {std::size_t{1}, stride, 2 * stride + 5, 5 * stride, 1000 * stride}) {
            SCOPED_TRACE((topDown ? "top-down, chunk of " : "bottom-up, chunk of ") + std::to_string(chunkBytes));
            const SourceRows rows({height, stride, topDown}, file, offset, available, chunkBytes);

            const auto whole = rows.reader(0, height);
            for (std::uint32_t y = 0; y < height; ++y)
                EXPECT_EQ(rowFrom(*whole, y), expectedRow(y, topDown)) << "row " << y;

            for (std::uint32_t first = 0; first < height; first += 16) {
                const std::uint32_t end = std::min(first + 16, height);
                const auto band = rows.reader(first, end);
                for (std::uint32_t y = first; y < end; ++y)
                    EXPECT_EQ(rowFrom(*band, y), expectedRow(y, topDown)) << "band from " << first << ", row " << y;
            }

            const auto backwards = rows.reader(0, height);
            for (std::uint32_t y = height; y-- > 0;) {
                EXPECT_EQ(rowFrom(*backwards, y), expectedRow(y, topDown)) << "row " << y;
                EXPECT_EQ(rowFrom(*backwards, y), expectedRow(y, topDown)) << "row " << y << " again";
            }
        }
    }
}

TEST(SourceRows, FileThatShrankFailsTheRowsItNoLongerHolds)
{
    test::TempDir folder;
    const std::string path = writeRows(folder);
    const auto file = openSourceFile(path);
    std::filesystem::resize_file(path, offset + 10 * stride);

    // Top-down, the first ten rows are still there; bottom-up, the top rows are the ones cut off.
    const SourceRows topDown({height, stride, true}, file, offset, available, stride);
    const auto reader = topDown.reader(0, height);
    for (std::uint32_t y = 0; y < 10; ++y)
        EXPECT_EQ(rowFrom(*reader, y), expectedRow(y, true));
    std::span<const std::uint8_t> stored;
    EXPECT_FALSE(reader->row(10, stored));
    EXPECT_EQ(reader->failure().kind, Failure::Kind::ReadError);

    const SourceRows bottomUp({height, stride, false}, file, offset, available);
    const auto whole = bottomUp.reader(0, height);
    EXPECT_FALSE(whole->row(0, stored));
    EXPECT_EQ(whole->failure().kind, Failure::Kind::ReadError);
}

}  // namespace
}  // namespace quorvanel
