#include "conversion/jpeg/decoder/ExifRewrite.h"

#include <algorithm>
#include <optional>

#include "conversion/jpeg/decoder/TiffNumbers.h"

namespace quorvanel {
namespace {

constexpr std::uint32_t orientationTag = 274;
constexpr std::uint32_t exifDirectoryTag = 0x8769;
constexpr std::uint32_t gpsDirectoryTag = 0x8825;
constexpr std::uint32_t interoperabilityDirectoryTag = 0xA005;
constexpr std::uint32_t pixelXDimensionTag = 0xA002;
constexpr std::uint32_t pixelYDimensionTag = 0xA003;
constexpr std::uint32_t thumbnailOffsetTag = 0x0201;  // JPEGInterchangeFormat
constexpr std::uint32_t thumbnailLengthTag = 0x0202;  // JPEGInterchangeFormatLength
constexpr std::uint32_t shortType = 3;
constexpr std::uint32_t longType = 4;
constexpr std::uint32_t directoryType = 13;
constexpr std::uint64_t entrySize = 12;
constexpr std::uint64_t headerSize = TiffNumbers::headerSize;

// Bytes from `start` up to (not including) `end`.
struct Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    [[nodiscard]] bool overlaps(const Range& other) const { return start < other.end && other.start < end; }
};

// The bytes a value of one item of each TIFF type takes; 0 for a type TIFF does not define, whose
// values readers skip.
std::uint64_t itemSize(std::uint32_t type)
{
    switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
        return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
        return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
        return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
        return 8;
    default:
        return 0;
    }
}

// TIFF data in the byte order its header names, read and written only where holds() says it may be.
// The reader is made anew over the vector each time, so that it sees the data's size after a cut.
class TiffBytes {
public:
    explicit TiffBytes(std::vector<std::uint8_t>& data) : data_(data) { }

    [[nodiscard]] bool start()
    {
        TiffNumbers header(data_);
        if (!header.start())
            return false;
        littleEndian_ = header.littleEndian();
        return true;
    }
    [[nodiscard]] bool holds(std::uint64_t offset, std::uint64_t size) const { return numbers().holds(offset, size); }
    [[nodiscard]] std::uint32_t read16(std::uint64_t offset) const { return numbers().read16(offset); }
    [[nodiscard]] std::uint32_t read32(std::uint64_t offset) const { return numbers().read32(offset); }
    void write16(std::uint64_t offset, std::uint32_t value)
    {
        const auto high = static_cast<std::uint8_t>(value >> 8);
        const auto low = static_cast<std::uint8_t>(value);
        data_[static_cast<std::size_t>(offset)] = littleEndian_ ? low : high;
        data_[static_cast<std::size_t>(offset) + 1] = littleEndian_ ? high : low;
    }
    void write32(std::uint64_t offset, std::uint32_t value)
    {
        write16(offset + (littleEndian_ ? 0 : 2), value & 0xFFFF);
        write16(offset + (littleEndian_ ? 2 : 0), value >> 16);
    }

private:
    [[nodiscard]] TiffNumbers numbers() const { return TiffNumbers(data_, littleEndian_); }

    std::vector<std::uint8_t>& data_;
    bool littleEndian_ = false;
};

// A directory whose table (the entry count, the entries, the link to the next) lies within the data.
struct Directory {
    std::uint64_t offset = 0;
    std::uint32_t entries = 0;

    [[nodiscard]] std::uint64_t entry(std::uint32_t index) const { return offset + 2 + index * entrySize; }
    [[nodiscard]] std::uint64_t nextLink() const { return entry(entries); }
    [[nodiscard]] Range table() const { return {offset, nextLink() + 4}; }
};

std::optional<Directory> directoryAt(const TiffBytes& tiff, std::uint64_t offset)
{
    if (!tiff.holds(offset, 2))
        return std::nullopt;
    const Directory directory{offset, tiff.read16(offset)};
    if (!tiff.holds(offset, directory.table().end - offset))
        return std::nullopt;
    return directory;
}

// The value of the first entry `tag` that holds one LONG (or IFD offset).
std::optional<std::uint32_t> longValueOf(const TiffBytes& tiff, const Directory& directory, std::uint32_t tag)
{
    for (std::uint32_t i = 0; i < directory.entries; ++i) {
        const std::uint64_t at = directory.entry(i);
        if (tiff.read16(at) != tag)
            continue;
        const std::uint32_t type = tiff.read16(at + 2);
        if ((type != longType && type != directoryType) || tiff.read32(at + 4) != 1)
            return std::nullopt;
        return tiff.read32(at + 8);
    }
    return std::nullopt;
}

// The directory that entry `tag` of `directory` points at, when it lies within the data.
std::optional<Directory> subDirectory(const TiffBytes& tiff, const std::optional<Directory>& directory,
                                      std::uint32_t tag)
{
    if (!directory)
        return std::nullopt;
    const std::optional<std::uint32_t> offset = longValueOf(tiff, *directory, tag);
    return offset ? directoryAt(tiff, *offset) : std::nullopt;
}

// The bytes a directory takes: its table, and each value too large for its entry that lies within the
// data (one that does not is read by nobody).
void addRangesOf(const TiffBytes& tiff, const Directory& directory, std::vector<Range>& ranges)
{
    ranges.push_back(directory.table());
    for (std::uint32_t i = 0; i < directory.entries; ++i) {
        const std::uint64_t at = directory.entry(i);
        const std::uint64_t size = itemSize(tiff.read16(at + 2)) * tiff.read32(at + 4);  // < 2^35
        const std::uint64_t offset = tiff.read32(at + 8);
        if (size > 4 && tiff.holds(offset, size))
            ranges.push_back({offset, offset + size});
    }
}

// The thumbnail directory's bytes and those of the JPEG thumbnail it points at.
std::vector<Range> thumbnailRanges(const TiffBytes& tiff, const Directory& thumbnailDirectory)
{
    std::vector<Range> ranges;
    addRangesOf(tiff, thumbnailDirectory, ranges);
    const auto offset = longValueOf(tiff, thumbnailDirectory, thumbnailOffsetTag);
    const auto length = longValueOf(tiff, thumbnailDirectory, thumbnailLengthTag);
    if (offset && length && tiff.holds(*offset, *length))
        ranges.push_back({*offset, std::uint64_t{*offset} + *length});
    return ranges;
}

// Every orientation entry made a SHORT of 1, held in the entry itself.
void makeUpright(TiffBytes& tiff, const Directory& directory)
{
    for (std::uint32_t i = 0; i < directory.entries; ++i) {
        const std::uint64_t at = directory.entry(i);
        if (tiff.read16(at) != orientationTag)
            continue;
        tiff.write16(at + 2, shortType);
        tiff.write32(at + 4, 1);
        tiff.write16(at + 8, 1);
        tiff.write16(at + 10, 0);
    }
}

// Every entry `tag` made a LONG of `value`, held in the entry itself.
void setLong(TiffBytes& tiff, const Directory& directory, std::uint32_t tag, std::uint32_t value)
{
    for (std::uint32_t i = 0; i < directory.entries; ++i) {
        const std::uint64_t at = directory.entry(i);
        if (tiff.read16(at) != tag)
            continue;
        tiff.write16(at + 2, longType);
        tiff.write32(at + 4, 1);
        tiff.write32(at + 8, value);
    }
}

}  // namespace

std::vector<std::uint8_t> uprightExifWithoutThumbnail(std::span<const std::uint8_t> data, const ShownSize& shown)
{
    std::vector<std::uint8_t> result(data.begin(), data.end());
    TiffBytes tiff(result);
    if (!tiff.start())
        return {};
    const std::optional<Directory> first = directoryAt(tiff, tiff.read32(4));
    if (!first)
        return {};
    const std::optional<Directory> exif = subDirectory(tiff, first, exifDirectoryTag);
    std::vector<Directory> kept{*first};
    for (const std::optional<Directory>& directory :
         {exif, subDirectory(tiff, first, gpsDirectoryTag), subDirectory(tiff, exif, interoperabilityDirectoryTag)})
        if (directory)
            kept.push_back(*directory);

    std::vector<Range> keptRanges{{0, headerSize}};
    for (const Directory& directory : kept)
        addRangesOf(tiff, directory, keptRanges);
    std::vector<Range> removed;
    if (const std::optional<Directory> thumbnail = directoryAt(tiff, tiff.read32(first->nextLink())))
        removed = thumbnailRanges(tiff, *thumbnail);
    tiff.write32(first->nextLink(), 0);

    for (const Range& gone : removed)
        if (std::ranges::any_of(keptRanges, [&](const Range& range) { return range.overlaps(gone); }))
            return {};
    if (!removed.empty()) {
        const std::uint64_t cut = std::ranges::min(removed, {}, &Range::start).start;
        const std::uint64_t keptEnd = std::ranges::max(keptRanges, {}, &Range::end).end;
        if (keptEnd <= cut) {
            result.resize(static_cast<std::size_t>(cut));
        } else {
            for (const Range& gone : removed)
                std::fill(result.begin() + static_cast<std::ptrdiff_t>(gone.start),
                          result.begin() + static_cast<std::ptrdiff_t>(gone.end), std::uint8_t{0});
        }
    }
    for (const Directory& directory : kept)
        makeUpright(tiff, directory);
    if (exif) {
        setLong(tiff, *exif, pixelXDimensionTag, shown.width);
        setLong(tiff, *exif, pixelYDimensionTag, shown.height);
    }
    return result;
}

}  // namespace quorvanel
