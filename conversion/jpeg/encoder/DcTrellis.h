// The DC values of a row of blocks chosen together, for --smallest. A block's DC value is coded as its
// difference from the block before it of the same component (F.1.2.1), so rounding each one on its own
// can leave a difference of 1 or 2 where the neighbour of the rounded value would have coded as 0 at
// little error: in a smooth picture those differences are most of what the blocks cost. Each block may
// take its rounded value or the one above or below it (two either way saved no more, in
// bench/rate-distortion.sh, at nearly three times the work); a Viterbi pass over the row finds the
// values of least rate (the DC code of each difference's size and its value bits) + distortion (the
// squared error in steps, weighed as the block's AC errors are).
//
// The row is one component's blocks of one MCU row, in the order the scan codes them. Its first value
// is chosen without the difference it is coded with, which depends on the row above: so each MCU row's
// choice is its own, whatever stripe or thread encodes it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quorvanel {

// The bits each DC difference costs in a table, by its size category (0..11): its code and value bits.
struct DcRates {
    std::array<float, 12> bits{};
};

// What the choice knows of one block's DC coefficient.
struct DcCoefficient {
    float inSteps = 0;  // the coefficient divided by its quantisation step
    float weight = 0;   // the cost of an error of one step, squared, in bits
};

// How many values on either side of the rounded one a block may take.
inline constexpr int dcChoicesEachSide = 1;
inline constexpr std::size_t dcChoices = 2 * dcChoicesEachSide + 1;

// Chooses the DC values of `row` with `rates` into `values` (as many); `paths` (dcChoices bytes for each
// block) is room for the pass's back pointers.
void chooseDcValues(std::span<const DcCoefficient> row, const DcRates& rates, std::span<std::int16_t> values,
                    std::span<std::uint8_t> paths) noexcept;

}  // namespace quorvanel
