// The code tables are those of ITU-T T.4 (modified Huffman): per colour, terminating codes for runs of 0
// to 63 and make-up codes for multiples of 64 up to 1728, and the extended make-up codes from 1792 to
// 2560 shared by both colours. Codes are at most 13 bits long, so decoding peeks 13 bits and looks them
// up in a table of 8192 entries a colour, built once from the code lists.
#include "conversion/bmp/HuffmanDecoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

struct Code {
    std::uint16_t bits;  // the code, right-aligned
    std::uint8_t length;
    std::uint16_t run;
};

// Terminating codes for runs 0 to 63, then make-up codes for 64 to 1728.
constexpr Code whiteCodes[] = {
    {0x35, 8, 0},    {0x07, 6, 1},    {0x07, 4, 2},    {0x08, 4, 3},    {0x0B, 4, 4},    {0x0C, 4, 5},
    {0x0E, 4, 6},    {0x0F, 4, 7},    {0x13, 5, 8},    {0x14, 5, 9},    {0x07, 5, 10},   {0x08, 5, 11},
    {0x08, 6, 12},   {0x03, 6, 13},   {0x34, 6, 14},   {0x35, 6, 15},   {0x2A, 6, 16},   {0x2B, 6, 17},
    {0x27, 7, 18},   {0x0C, 7, 19},   {0x08, 7, 20},   {0x17, 7, 21},   {0x03, 7, 22},   {0x04, 7, 23},
    {0x28, 7, 24},   {0x2B, 7, 25},   {0x13, 7, 26},   {0x24, 7, 27},   {0x18, 7, 28},   {0x02, 8, 29},
    {0x03, 8, 30},   {0x1A, 8, 31},   {0x1B, 8, 32},   {0x12, 8, 33},   {0x13, 8, 34},   {0x14, 8, 35},
    {0x15, 8, 36},   {0x16, 8, 37},   {0x17, 8, 38},   {0x28, 8, 39},   {0x29, 8, 40},   {0x2A, 8, 41},
    {0x2B, 8, 42},   {0x2C, 8, 43},   {0x2D, 8, 44},   {0x04, 8, 45},   {0x05, 8, 46},   {0x0A, 8, 47},
    {0x0B, 8, 48},   {0x52, 8, 49},   {0x53, 8, 50},   {0x54, 8, 51},   {0x55, 8, 52},   {0x24, 8, 53},
    {0x25, 8, 54},   {0x58, 8, 55},   {0x59, 8, 56},   {0x5A, 8, 57},   {0x5B, 8, 58},   {0x4A, 8, 59},
    {0x4B, 8, 60},   {0x32, 8, 61},   {0x33, 8, 62},   {0x34, 8, 63},   {0x1B, 5, 64},   {0x12, 5, 128},
    {0x17, 6, 192},  {0x37, 7, 256},  {0x36, 8, 320},  {0x37, 8, 384},  {0x64, 8, 448},  {0x65, 8, 512},
    {0x68, 8, 576},  {0x67, 8, 640},  {0xCC, 9, 704},  {0xCD, 9, 768},  {0xD2, 9, 832},  {0xD3, 9, 896},
    {0xD4, 9, 960},  {0xD5, 9, 1024}, {0xD6, 9, 1088}, {0xD7, 9, 1152}, {0xD8, 9, 1216}, {0xD9, 9, 1280},
    {0xDA, 9, 1344}, {0xDB, 9, 1408}, {0x98, 9, 1472}, {0x99, 9, 1536}, {0x9A, 9, 1600}, {0x18, 6, 1664},
    {0x9B, 9, 1728},
};

constexpr Code blackCodes[] = {
    {0x37, 10, 0},    {0x02, 3, 1},     {0x03, 2, 2},     {0x02, 2, 3},     {0x03, 3, 4},     {0x03, 4, 5},
    {0x02, 4, 6},     {0x03, 5, 7},     {0x05, 6, 8},     {0x04, 6, 9},     {0x04, 7, 10},    {0x05, 7, 11},
    {0x07, 7, 12},    {0x04, 8, 13},    {0x07, 8, 14},    {0x18, 9, 15},    {0x17, 10, 16},   {0x18, 10, 17},
    {0x08, 10, 18},   {0x67, 11, 19},   {0x68, 11, 20},   {0x6C, 11, 21},   {0x37, 11, 22},   {0x28, 11, 23},
    {0x17, 11, 24},   {0x18, 11, 25},   {0xCA, 12, 26},   {0xCB, 12, 27},   {0xCC, 12, 28},   {0xCD, 12, 29},
    {0x68, 12, 30},   {0x69, 12, 31},   {0x6A, 12, 32},   {0x6B, 12, 33},   {0xD2, 12, 34},   {0xD3, 12, 35},
    {0xD4, 12, 36},   {0xD5, 12, 37},   {0xD6, 12, 38},   {0xD7, 12, 39},   {0x6C, 12, 40},   {0x6D, 12, 41},
    {0xDA, 12, 42},   {0xDB, 12, 43},   {0x54, 12, 44},   {0x55, 12, 45},   {0x56, 12, 46},   {0x57, 12, 47},
    {0x64, 12, 48},   {0x65, 12, 49},   {0x52, 12, 50},   {0x53, 12, 51},   {0x24, 12, 52},   {0x37, 12, 53},
    {0x38, 12, 54},   {0x27, 12, 55},   {0x28, 12, 56},   {0x58, 12, 57},   {0x59, 12, 58},   {0x2B, 12, 59},
    {0x2C, 12, 60},   {0x5A, 12, 61},   {0x66, 12, 62},   {0x67, 12, 63},   {0x0F, 10, 64},   {0xC8, 12, 128},
    {0xC9, 12, 192},  {0x5B, 12, 256},  {0x33, 12, 320},  {0x34, 12, 384},  {0x35, 12, 448},  {0x6C, 13, 512},
    {0x6D, 13, 576},  {0x4A, 13, 640},  {0x4B, 13, 704},  {0x4C, 13, 768},  {0x4D, 13, 832},  {0x72, 13, 896},
    {0x73, 13, 960},  {0x74, 13, 1024}, {0x75, 13, 1088}, {0x76, 13, 1152}, {0x77, 13, 1216}, {0x52, 13, 1280},
    {0x53, 13, 1344}, {0x54, 13, 1408}, {0x55, 13, 1472}, {0x5A, 13, 1536}, {0x5B, 13, 1600}, {0x64, 13, 1664},
    {0x65, 13, 1728},
};

// Make-up codes for 1792 to 2560, the same for both colours.
constexpr Code extendedMakeUpCodes[] = {
    {0x08, 11, 1792}, {0x0C, 11, 1856}, {0x0D, 11, 1920}, {0x12, 12, 1984}, {0x13, 12, 2048},
    {0x14, 12, 2112}, {0x15, 12, 2176}, {0x16, 12, 2240}, {0x17, 12, 2304}, {0x1C, 12, 2368},
    {0x1D, 12, 2432}, {0x1E, 12, 2496}, {0x1F, 12, 2560},
};

constexpr unsigned peekBits = 13;
constexpr unsigned eolZeros = 11;  // an EOL is at least this many zero bits, then a one
constexpr std::uint16_t firstMakeUpRun = 64;

// What the 13 bits that start with a code decode to; length 0 for bits that start no code.
struct Entry {
    std::uint16_t run = 0;
    std::uint8_t length = 0;
};
using Table = std::array<Entry, std::size_t{1} << peekBits>;

template <std::size_t N>
Table buildTable(const Code (&codes)[N])
{
    Table table{};
    const auto add = [&table](const Code& code) {
        const unsigned spare = peekBits - code.length;
        const std::size_t first = std::size_t{code.bits} << spare;
        for (std::size_t i = 0; i < (std::size_t{1} << spare); ++i)
            table[first + i] = {code.run, code.length};
    };
    for (const Code& code : codes)
        add(code);
    for (const Code& code : extendedMakeUpCodes)
        add(code);
    return table;
}

// Reads bits front to back, most significant first; bits past the end read as 0.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) { }

    // Whether `count` more bits are there.
    [[nodiscard]] bool holds(unsigned count) const
    {
        return count <= std::uint64_t{bytes_.size()} * 8 - std::min(position_, std::uint64_t{bytes_.size()} * 8);
    }

    [[nodiscard]] unsigned peek(unsigned count) const
    {
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = value << 1 | bit(position_ + i);
        return value;
    }

    void skip(unsigned count) { position_ += count; }

    // Steps past an EOL (and the zero fill before it) when one starts here; false otherwise.
    bool skipEol()
    {
        std::uint64_t at = position_;
        while (at < std::uint64_t{bytes_.size()} * 8 && bit(at) == 0)
            ++at;
        if (at - position_ < eolZeros || at >= std::uint64_t{bytes_.size()} * 8)
            return false;
        position_ = at + 1;
        return true;
    }

private:
    [[nodiscard]] unsigned bit(std::uint64_t at) const
    {
        const std::uint64_t byte = at / 8;
        return byte < bytes_.size() ? (bytes_[byte] >> (7 - at % 8)) & 1u : 0u;
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

void paintBlack(std::span<std::uint8_t> row, std::uint64_t from, std::uint64_t to)
{
    for (std::uint64_t x = from; x < to; ++x)
        row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
}

// Decodes one row into `row`; false when the data ends or holds an invalid code before the row is full.
bool decodeRow(BitReader& bits, const Table& white, const Table& black, std::span<std::uint8_t> row,
               std::uint64_t width)
{
    while (bits.skipEol()) { }
    std::uint64_t x = 0;
    bool isWhite = true;
    while (x < width) {
        std::uint64_t run = 0;
        for (;;) {
            const Entry& entry = (isWhite ? white : black)[bits.peek(peekBits)];
            if (entry.length == 0 || !bits.holds(entry.length))
                return false;
            bits.skip(entry.length);
            run += entry.run;  // at most 2560 a code of at least 2 bits: cannot overflow
            if (entry.run < firstMakeUpRun)
                break;
        }
        const std::uint64_t end = x + run < width ? x + run : width;
        if (!isWhite)
            paintBlack(row, x, end);
        x = end;
        isWhite = !isWhite;
    }
    return true;
}

}  // namespace

DecodedRaster decodeHuffman1D(std::span<const std::uint8_t> encoded, std::uint32_t width, std::uint32_t height,
                              ConversionProgress* progress)
{
    static const Table white = buildTable(whiteCodes);
    static const Table black = buildTable(blackCodes);

    const std::uint64_t stride = (std::uint64_t{width} + 31) / 32 * 4;
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(stride, std::uint64_t{height}, &size) || size > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory();
    DecodedRaster raster{ByteBuffer::zeroed(static_cast<std::size_t>(size), ByteBuffer::Pages::Small),
                         static_cast<std::size_t>(stride)};

    BitReader bits(encoded);
    for (std::uint64_t y = 0; y < height; ++y) {
        throwIfStopped(progress);
        const auto row = raster.pixels.span().subspan(static_cast<std::size_t>(y * stride), raster.stride);
        if (!decodeRow(bits, white, black, row, width))
            break;
        if (progress)
            progress->countRows();
    }
    return raster;
}

}  // namespace quorvanel
