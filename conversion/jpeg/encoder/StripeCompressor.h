// One stripe of a picture (whole MCU rows) through the JPEG library on the calling thread: colour
// conversion, down-sampling, the DCT and quantisation are the library's, and the compressor's entropy
// encoder is replaced by ours, which Huffman-codes the stripe's MCUs after its first. The first MCU's
// DC differences depend on the stripe above, so its blocks are kept to be coded when the stripes are
// joined, once that stripe's last DC values are known.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/jpeg/encoder/ChosenBlocks.h"
#include "conversion/jpeg/encoder/HuffmanCoder.h"
#include "conversion/jpeg/encoder/OptimalTables.h"
#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/jpeg/encoder/TrellisQuantiser.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/Failure.h"
#include "conversion/model/JpegSettings.h"

namespace quorvanel {

struct CodedStripe {
    ByteBuffer header;           // the first stripe only: the file's segments, SOI up to SOS
    ByteBuffer bits;             // the MCUs after the first, coded, with no byte stuffing; a buffer
                                 // here beforehand is written over, its memory reused
    std::uint64_t bitCount = 0;  // how many bits of `bits` hold them
    std::array<std::array<std::int16_t, 64>, ScanCoding::maxBlocksInMcu> firstMcu{};
    ScanCoding::DcValues lastDc{};  // the DC value of each component's last block
};

// Encodes rows `firstRow` to `firstRow + rowCount - 1` of `picture`, which `rows` hands out, with
// sequential (not progressive) `settings`, and `tables` made for the picture when given (the standard
// ones otherwise). `firstRow` is a multiple of the MCU height, and so is `rowCount` unless the stripe is
// the last. The stripe that starts at row 0 also keeps the file's header. `coding` is set to how the
// scan is coded. With `trellis`, the blocks' values are chosen by the trellis quantiser with those
// rates instead of rounded, and their DC values along each MCU row (DcTrellis.h); or, when `kept` holds
// them complete (countStripe kept them with the same rates), taken from there. Never throws.
[[nodiscard]] Failure compressStripe(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                                     const PictureTables* tables, const TrellisRates* trellis, ChosenBlocks* kept,
                                     std::uint32_t firstRow, std::uint32_t rowCount, ScanCoding& coding,
                                     CodedStripe& out) noexcept;

// What counting a stripe's symbols leaves: the counts of every symbol but the DC differences of its
// first MCU's first block of each component, which depend on the stripe above, and the DC values those
// differences are taken from and that the stripe below takes its own from.
struct CountedStripe {
    SymbolCounts counts;
    ScanCoding::DcValues firstDc{};
    ScanCoding::DcValues lastDc{};
};

// Runs the same rows through the same compressor as compressStripe, counting the symbols its MCUs
// would be coded with instead of coding them. With `trellis`, `keep` and `budget`, the values chosen are
// also kept in `keep` (empty before), as far as the budget allows. Never throws.
[[nodiscard]] Failure countStripe(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                                  const TrellisRates* trellis, ChosenBlocks* keep, ChosenBlocksBudget* budget,
                                  std::uint32_t firstRow, std::uint32_t rowCount, ScanCoding& coding,
                                  CountedStripe& out) noexcept;

}  // namespace quorvanel
