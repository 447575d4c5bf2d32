#include "conversion/jpeg/encoder/DcTrellis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace quorvanel {
namespace {

// A block of 8-bit samples has a DC value in -1024..1016 (at a step of 1): candidates are kept within
// -1024..1023, so that no difference needs more than 11 bits.
constexpr int lowestDc = -1024;
constexpr int highestDc = 1023;

int candidate(int rounded, std::size_t choice) noexcept
{
    return std::clamp(rounded + static_cast<int>(choice) - dcChoicesEachSide, lowestDc, highestDc);
}

float rateOf(const DcRates& rates, int difference) noexcept
{
    return rates.bits[static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(std::abs(difference))))];
}

}  // namespace

void chooseDcValues(std::span<const DcCoefficient> row, const DcRates& rates, std::span<std::int16_t> values,
                    std::span<std::uint8_t> paths) noexcept
{
    if (row.empty())
        return;
    std::array<float, dcChoices> cost{};
    std::array<float, dcChoices> next{};
    const auto roundedOf = [](const DcCoefficient& block) {
        return std::clamp(static_cast<int>(std::floor(block.inSteps + 0.5F)), lowestDc, highestDc);
    };
    const auto errorCost = [](const DcCoefficient& block, int value) {
        const float error = block.inSteps - static_cast<float>(value);
        return block.weight * error * error;
    };
    // Away from the ends of the range no candidate is clamped, and the difference from candidate p of
    // the block before to candidate j of this one is the difference of the rounded values + j - p: five
    // differences, whose rates are looked up once, serve the nine pairs.
    const auto unclamped = [](int rounded) {
        return rounded - dcChoicesEachSide >= lowestDc && rounded + dcChoicesEachSide <= highestDc;
    };
    int before = roundedOf(row[0]);
    values[0] = static_cast<std::int16_t>(before);
    for (std::size_t j = 0; j < dcChoices; ++j)
        cost[j] = errorCost(row[0], candidate(before, j));
    for (std::size_t i = 1; i < row.size(); ++i) {
        const int here = roundedOf(row[i]);
        values[i] = static_cast<std::int16_t>(here);  // the rounded value until the choice is known
        std::array<float, 2 * dcChoices - 1> shiftedRate;
        const bool shifted = unclamped(here) && unclamped(before);
        if (shifted)
            for (std::size_t m = 0; m < shiftedRate.size(); ++m)
                shiftedRate[m] = rateOf(rates, here - before + static_cast<int>(m) - 2 * dcChoicesEachSide);
        for (std::size_t j = 0; j < dcChoices; ++j) {
            const int value = candidate(here, j);
            float best = std::numeric_limits<float>::infinity();
            std::size_t from = 0;
            for (std::size_t p = 0; p < dcChoices; ++p) {
                const float rate =
                    shifted ? shiftedRate[j + dcChoices - 1 - p] : rateOf(rates, value - candidate(before, p));
                const float total = cost[p] + rate;
                const bool better = total < best;  // chosen without a branch, which would be a guess
                best = better ? total : best;
                from = better ? p : from;
            }
            next[j] = best + errorCost(row[i], value);
            paths[i * dcChoices + j] = static_cast<std::uint8_t>(from);
        }
        cost = next;
        before = here;
    }
    std::size_t choice = static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    for (std::size_t i = row.size(); i-- > 0;) {
        values[i] = static_cast<std::int16_t>(candidate(values[i], choice));
        choice = paths[i * dcChoices + choice];
    }
}

}  // namespace quorvanel
