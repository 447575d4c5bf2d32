#include "conversion/jpeg/encoder/HuffmanCoder.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvanel {
namespace {

// For each row of a block and each set of non-zero coefficients in it (a byte of a mask in natural
// order), the same coefficients as bits of a mask in zigzag order: eight lookups reorder a whole mask.
constexpr auto zigzagBitsOfRow = [] {
    std::array<std::uint8_t, 64> zigzagPosition{};
    for (std::size_t k = 0; k < 64; ++k)
        zigzagPosition[naturalOrder[k]] = static_cast<std::uint8_t>(k);
    std::array<std::array<std::uint64_t, 256>, 8> table{};
    for (std::size_t row = 0; row < 8; ++row)
        for (std::size_t bits = 0; bits < 256; ++bits)
            for (std::size_t column = 0; column < 8; ++column)
                if (bits >> column & 1)
                    table[row][bits] |= std::uint64_t{1} << zigzagPosition[row * 8 + column];
    return table;
}();

}  // namespace

std::uint64_t nonZeroCoefficients(const std::int16_t* block) noexcept
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t zeros = 0;
    for (unsigned rows = 0; rows < 4; ++rows) {
        const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + rows * 16));
        const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + rows * 16 + 8));
        const __m128i bytes = _mm_packs_epi16(_mm_cmpeq_epi16(upper, zero), _mm_cmpeq_epi16(lower, zero));
        zeros |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(bytes))} << (rows * 16);
    }
    return ~zeros;
#else
    std::uint64_t nonZero = 0;
    for (unsigned i = 0; i < 64; ++i)
        nonZero |= std::uint64_t{block[i] != 0} << i;
    return nonZero;
#endif
}

namespace {

// The non-zero AC coefficients of a block, bit k for zigzag position k.
std::uint64_t nonZeroAcInZigzagOrder(const std::int16_t* block) noexcept
{
    const std::uint64_t natural = nonZeroCoefficients(block);
    std::uint64_t zigzag = 0;
    for (unsigned row = 0; row < 8; ++row)
        zigzag |= zigzagBitsOfRow[row][natural >> (row * 8) & 0xFF];
    return zigzag & ~std::uint64_t{1};
}

constexpr unsigned zeroRun16 = 0xF0;   // ZRL: sixteen zeros
constexpr unsigned endOfBlock = 0x00;  // EOB: only zeros follow

// The size category of a value: how many bits its magnitude takes (F.1.2.1).
unsigned sizeOf(int value) noexcept
{
    return static_cast<unsigned>(std::bit_width(static_cast<unsigned>(std::abs(value))));
}

// The bits that follow a size category: the value itself when positive, the complement of its
// magnitude when negative, which in two's complement is value - 1; `size` bits of it.
std::uint64_t extraBits(int value, unsigned size) noexcept
{
    const auto bits = static_cast<std::uint32_t>(value < 0 ? value - 1 : value);
    return bits & ((std::uint32_t{1} << size) - 1);
}

}  // namespace

bool makeHuffmanCode(std::span<const std::uint8_t, 17> countsByLength, std::span<const std::uint8_t, 256> symbols,
                     HuffmanCode& out) noexcept
{
    out = HuffmanCode();
    // Codes of each length are consecutive numbers, each length's first one the double of the number
    // after the last code of the length before (C.2).
    unsigned next = 0;
    std::size_t symbolIndex = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        const unsigned count = countsByLength[length];
        if (count > symbols.size() - symbolIndex)
            return false;
        for (unsigned i = 0; i < count; ++i, ++symbolIndex, ++next) {
            // A code of all ones is not allowed: the 1-bits padding the end of a scan must not read as one.
            if (next + 1 >= (1u << length))
                return false;
            const std::uint8_t symbol = symbols[symbolIndex];
            out.code[symbol] = static_cast<std::uint16_t>(next);
            out.length[symbol] = static_cast<std::uint8_t>(length);
        }
        next <<= 1;
    }
    return true;
}

bool BitWriter::reserve(std::size_t bytes) noexcept
{
    // One word more than asked: put() stores whole words.
    const std::size_t needed = written_ + bytes + 8;
    if (needed <= bytes_.size())
        return true;
    std::size_t size = bytes_.size() < 4096 ? 4096 : bytes_.size();
    while (size < needed)
        size *= 2;
    return bytes_.tryResize(size);
}

void BitWriter::storeWord(std::uint64_t word) noexcept
{
    const std::uint64_t bigEndian = __builtin_bswap64(word);
    std::memcpy(bytes_.data() + written_, &bigEndian, sizeof bigEndian);
    written_ += sizeof bigEndian;
}

BitWriter::Finished BitWriter::finish() noexcept
{
    const std::uint64_t bits = bitCount();
    if (free_ < 64)
        storeWord(buffer_ << free_);
    free_ = 64;
    return {{bytes_.data(), static_cast<std::size_t>((bits + 7) / 8)}, bits};
}

ByteBuffer BitWriter::release() noexcept
{
    ByteBuffer bytes = std::move(bytes_);
    clear();
    return bytes;
}

void BitWriter::reuse(ByteBuffer storage) noexcept
{
    bytes_ = std::move(storage);
    clear();
}

void BitWriter::clear() noexcept
{
    written_ = 0;
    buffer_ = 0;
    free_ = 64;
}

void encodeBlock(BitWriter& out, const std::int16_t* block, int previousDc, const HuffmanCode& dc,
                 const HuffmanCode& ac) noexcept
{
    const int difference = block[0] - previousDc;
    unsigned size = sizeOf(difference);
    out.put(std::uint64_t{dc.code[size]} << size | extraBits(difference, size), dc.length[size] + size);

    std::uint64_t nonZero = nonZeroAcInZigzagOrder(block);
    unsigned last = 0;  // zigzag position of the last value coded
    while (nonZero != 0) {
        const auto k = static_cast<unsigned>(std::countr_zero(nonZero));
        nonZero &= nonZero - 1;
        unsigned run = k - last - 1;
        for (; run >= 16; run -= 16)
            out.put(ac.code[zeroRun16], ac.length[zeroRun16]);
        const int value = block[naturalOrder[k]];
        size = sizeOf(value);
        const unsigned symbol = run << 4 | size;
        out.put(std::uint64_t{ac.code[symbol]} << size | extraBits(value, size), ac.length[symbol] + size);
        last = k;
    }
    if (last != 63)
        out.put(ac.code[endOfBlock], ac.length[endOfBlock]);
}

}  // namespace quorvanel

namespace quorvanel {

bool encodeMcu(BitWriter& out, const ScanCoding& coding, const std::int16_t* const* blocks,
               ScanCoding::DcValues& lastDc) noexcept
{
    if (!out.reserve(coding.blocksInMcu * BitWriter::maxBlockBytes))
        return false;
    for (std::size_t b = 0; b < coding.blocksInMcu; ++b) {
        const std::size_t component = coding.componentOfBlock[b];
        encodeBlock(out, blocks[b], lastDc[component], coding.dc[component], coding.ac[component]);
        lastDc[component] = blocks[b][0];
    }
    return true;
}

}  // namespace quorvanel

namespace quorvanel {

SymbolCounts& SymbolCounts::operator+=(const SymbolCounts& other) noexcept
{
    for (std::size_t c = 0; c < ScanCoding::maxComponents; ++c)
        for (std::size_t symbol = 0; symbol < 256; ++symbol) {
            dc[c][symbol] += other.dc[c][symbol];
            ac[c][symbol] += other.ac[c][symbol];
        }
    return *this;
}

void countDcDifference(SymbolCounts& counts, std::size_t component, int difference) noexcept
{
    ++counts.dc[component][sizeOf(difference)];
}

namespace {

// The AC symbols encodeBlock codes for a block, counted.
void countAcSymbols(SymbolCounts::Counts& ac, const std::int16_t* block) noexcept
{
    std::uint64_t nonZero = nonZeroAcInZigzagOrder(block);
    unsigned last = 0;
    while (nonZero != 0) {
        const auto k = static_cast<unsigned>(std::countr_zero(nonZero));
        nonZero &= nonZero - 1;
        const unsigned run = k - last - 1;
        ac[zeroRun16] += run / 16;
        ++ac[(run % 16) << 4 | sizeOf(block[naturalOrder[k]])];
        last = k;
    }
    if (last != 63)
        ++ac[endOfBlock];
}

}  // namespace

void countMcu(SymbolCounts& counts, const ScanCoding& coding, const std::int16_t* const* blocks,
              ScanCoding::DcValues& lastDc, ScanCoding::DcValues* firstDc) noexcept
{
    std::array<bool, ScanCoding::maxComponents> seen{};
    for (std::size_t b = 0; b < coding.blocksInMcu; ++b) {
        const std::size_t component = coding.componentOfBlock[b];
        if (firstDc != nullptr && !seen[component])
            (*firstDc)[component] = blocks[b][0];
        else
            countDcDifference(counts, component, blocks[b][0] - lastDc[component]);
        seen[component] = true;
        countAcSymbols(counts.ac[component], blocks[b]);
        lastDc[component] = blocks[b][0];
    }
}

}  // namespace quorvanel
