// Huffman coding of quantised 8 × 8 blocks for a baseline scan, as the JPEG standard lays it down
// (F.1.2: the DC difference from the previous block of the component, then runs of zeros and AC
// values in zigzag order, ZRL for runs past 15, EOB after the last non-zero value). The bits go out
// as they are, without the 0x00 that follows each 0xFF byte in a file: a coded stripe is joined to
// the others at an arbitrary bit offset, and the stuffing is done over the joined stream (BitJoiner).
//
// Table-driven: the non-zero coefficients of a block are found at once (SSE2 compares, and a table to
// reorder them), so that only they are visited; a code table gives each symbol's code and length; the
// bits gather in a 64-bit buffer stored eight bytes at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/model/ByteBuffer.h"

namespace quorvanel {

// Where the k-th coefficient in zigzag order sits in a block stored row by row.
inline constexpr std::array<std::uint8_t, 64> naturalOrder{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Bit i set for every non-zero coefficient i of a block stored row by row.
[[nodiscard]] std::uint64_t nonZeroCoefficients(const std::int16_t* block) noexcept;

// The code and length of every symbol of one Huffman table (Annex C); length 0 for symbols without one.
struct HuffmanCode {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};
};

// Builds the codes from a table as a DHT segment holds it: `countsByLength[l]` symbols of length l
// (1..16, entry 0 unused), then the symbols in order. Returns false for counts that overrun 256
// symbols or that no prefix code has.
[[nodiscard]] bool makeHuffmanCode(std::span<const std::uint8_t, 17> countsByLength,
                                   std::span<const std::uint8_t, 256> symbols, HuffmanCode& out) noexcept;

// Collects bits, most significant first, in a buffer that grows when asked to.
class BitWriter {
public:
    // Bytes one block can take at most: a DC code and value (27 bits) and 63 AC codes and values
    // (26 bits each) come to 216 bytes; the rest is room for the buffer's last word.
    static constexpr std::size_t maxBlockBytes = 232;

    // Makes room for `bytes` more bytes. Returns false when the memory cannot be had.
    [[nodiscard]] bool reserve(std::size_t bytes) noexcept;

    // Appends the low `count` bits of `bits` (1 to 32 of them; no bit above them may be set). The
    // room must have been reserved.
    void put(std::uint64_t bits, unsigned count) noexcept
    {
        if (count < free_) {
            buffer_ = buffer_ << count | bits;
            free_ -= count;
            return;
        }
        // Fill the buffer with the leading bits and store it; the trailing bits start the next one. The
        // bits of `bits` above them leave the buffer before it is stored again.
        const unsigned rest = count - free_;
        storeWord(buffer_ << free_ | bits >> rest);
        buffer_ = bits;
        free_ = 64 - rest;
    }

    // The number of bits written so far.
    [[nodiscard]] std::uint64_t bitCount() const noexcept { return std::uint64_t{written_} * 8 + (64 - free_); }

    struct Finished {
        std::span<const std::uint8_t> bytes;  // the bits, then zeros up to a whole byte
        std::uint64_t bitCount = 0;
    };
    // Stores the bits still in the buffer and returns all of them. Only release() and clear() may follow.
    [[nodiscard]] Finished finish() noexcept;

    // Hands over the bytes (after finish()); the writer is then empty, without a buffer.
    [[nodiscard]] ByteBuffer release() noexcept;

    // Empties the writer, keeping its buffer for reuse.
    void clear() noexcept;

    // Empties the writer and takes `storage` as its buffer, so that memory already touched is reused.
    void reuse(ByteBuffer storage) noexcept;

private:
    void storeWord(std::uint64_t word) noexcept;

    ByteBuffer bytes_;
    std::size_t written_ = 0;  // whole words stored, in bytes
    std::uint64_t buffer_ = 0;
    unsigned free_ = 64;  // bits of buffer_ not yet used
};

// Codes one block, its coefficients in natural (row by row) order, after a block of the same component
// whose DC value was `previousDc`. Room for maxBlockBytes must have been reserved.
void encodeBlock(BitWriter& out, const std::int16_t* block, int previousDc, const HuffmanCode& dc,
                 const HuffmanCode& ac) noexcept;

// How the MCUs of an interleaved scan are coded: the component of each block of an MCU, and each
// component's DC and AC codes and the numbers of the tables they come from.
struct ScanCoding {
    static constexpr std::size_t maxBlocksInMcu = 10;
    static constexpr std::size_t maxComponents = 4;
    static constexpr std::size_t maxTables = 4;
    using DcValues = std::array<int, maxComponents>;

    std::size_t blocksInMcu = 0;
    std::size_t components = 0;
    std::array<std::uint8_t, maxBlocksInMcu> componentOfBlock{};
    std::array<HuffmanCode, maxComponents> dc{};
    std::array<HuffmanCode, maxComponents> ac{};
    std::array<std::uint8_t, maxComponents> dcTable{};
    std::array<std::uint8_t, maxComponents> acTable{};
};

// Codes the blocks of one MCU in order, each component's first after `lastDc` of that component, and
// leaves in `lastDc` the DC values of each component's last block. Reserves its room; returns false
// when the memory cannot be had.
[[nodiscard]] bool encodeMcu(BitWriter& out, const ScanCoding& coding, const std::int16_t* const* blocks,
                             ScanCoding::DcValues& lastDc) noexcept;

// How often each symbol would be coded, for each component of a scan: the statistics that tables made
// for a picture are built from. 64-bit counts: a picture of 65500 × 65500 has some 10^11 symbols.
struct SymbolCounts {
    using Counts = std::array<std::uint64_t, 256>;
    std::array<Counts, ScanCoding::maxComponents> dc{};
    std::array<Counts, ScanCoding::maxComponents> ac{};

    SymbolCounts& operator+=(const SymbolCounts& other) noexcept;
};

// Counts the symbols of a DC difference of a block of `component`.
void countDcDifference(SymbolCounts& counts, std::size_t component, int difference) noexcept;

// Counts the symbols encodeMcu would code for one MCU, and leaves the DC values in `lastDc` as it does.
// With `firstDc`, the DC difference of each component's first block is not counted (it depends on what
// came before): its DC value goes to `firstDc` instead.
void countMcu(SymbolCounts& counts, const ScanCoding& coding, const std::int16_t* const* blocks,
              ScanCoding::DcValues& lastDc, ScanCoding::DcValues* firstDc = nullptr) noexcept;

}  // namespace quorvanel
