// Rate-distortion optimised quantisation of one 8 × 8 block, for --smallest. Rounding each coefficient
// to the nearest step (what every encoder does by default) ignores what a value costs to code: a lone
// small coefficient far down the zigzag order takes a long run/size code, while zeroing it costs little
// error. Here the AC values of a block are chosen together, over a trellis whose states are the
// positions of the non-zero values: each path is a series of runs of zeros and values, its rate the
// Huffman code lengths (run/size codes, value bits, ZRLs and the EOB) of the tables made for the
// picture's rounded values, close to those it is coded with, its distortion the squared error of
// every coefficient in quantisation steps, weighed by the step (against the table's mean AC step, to
// the power 1.3): between the plain squared error, which spends bits on the fine frequencies the table
// quantises coarsely for a reason, and the error in steps alone, which spends them on the coarse
// frequencies. The path of least rate + lambda × distortion wins.
//
// Lambda is smaller for busy blocks than for flat ones, where the eye sees an error most: it is scaled
// by the block's AC energy, and by the table's coarseness. Each value may stay rounded or drop to the
// largest value of a shorter size category (so a 5 can become 3 or 1); a value that rounds to 0 stays
// 0. The DC value is rounded here: its difference from the block before is coded across blocks, so the
// stripe encoder chooses it along each MCU row (DcTrellis.h) with what this gives it, the coefficient
// and its error's weight.
//
// Plain C++ with no library in it, so that the choice is the same on every thread and in every stripe:
// it sees one block and the rates, nothing else.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/jpeg/encoder/DcTrellis.h"
#include "conversion/jpeg/encoder/HuffmanCoder.h"
#include "conversion/jpeg/encoder/OptimalTables.h"

namespace quorvanel {

// The bits each AC symbol (the run/size byte of F.1.2.2) costs in a table: its code and the value
// bits after it. A symbol the table has no code for is given a long code's cost, so that the trellis
// seldom asks for it; tables made from what it chose then have a code for it.
struct AcRates {
    std::array<float, 256> bits{};
};

// The rates of `code`.
[[nodiscard]] AcRates acRatesOf(const HuffmanCode& code) noexcept;

// The rates of `code` for DC differences.
[[nodiscard]] DcRates dcRatesOf(const HuffmanCode& code) noexcept;

// The rates of each table, by the library's table number.
struct TrellisRates {
    std::array<DcRates, ScanCoding::maxTables> dc{};
    std::array<AcRates, ScanCoding::maxTables> ac{};
};

// The rates of the tables in `tables`.
[[nodiscard]] TrellisRates trellisRatesOf(const PictureTables& tables) noexcept;

// The DCT of one block as the JPEG standard defines it (A.3.3), of the samples less 128: `rows` are the
// block's eight rows, each read from `column`. The 64 coefficients go to `out` in zigzag order, the
// order the trellis walks them in.
void forwardDct(const std::uint8_t* const* rows, std::size_t column, float* out) noexcept;

// A quantisation table as the trellis uses it, made once for every block quantised with it: each AC
// step's reciprocal and its error's weight, in zigzag order (0 at the DC's place).
struct TrellisSteps {
    float lambdaScale = 0;  // lambda's scale for this table
    float dcReciprocal = 0;
    float dcWeight = 0;  // the DC error's weight, as `weight` is the AC errors'
    std::array<float, 64> reciprocal{};
    std::array<float, 64> weight{};
};

// The trellis's form of `steps`, the quantisation table row by row (every step at least 1).
[[nodiscard]] TrellisSteps trellisStepsOf(const std::uint16_t* steps) noexcept;

// Quantises a block's coefficients (in zigzag order, as forwardDct gives them) with `steps`: the DC value
// rounded, the AC values chosen over the trellis with `rates`. The quantised block goes to `out` row
// by row, and what a choice of its DC value along a row of blocks needs to `dc`.
void quantiseBlock(const float* coefficients, const TrellisSteps& steps, const AcRates& rates, std::int16_t* out,
                   DcCoefficient& dc) noexcept;

}  // namespace quorvanel
