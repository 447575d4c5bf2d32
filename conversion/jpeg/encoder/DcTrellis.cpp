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
    int before = roundedOf(row[0]);
    for (std::size_t j = 0; j < dcChoices; ++j)
        cost[j] = errorCost(row[0], candidate(before, j));
    for (std::size_t i = 1; i < row.size(); ++i) {
        const int here = roundedOf(row[i]);
        for (std::size_t j = 0; j < dcChoices; ++j) {
            const int value = candidate(here, j);
            float best = std::numeric_limits<float>::infinity();
            std::size_t from = 0;
            for (std::size_t p = 0; p < dcChoices; ++p) {
                const float total = cost[p] + rateOf(rates, value - candidate(before, p));
                if (total < best) {
                    best = total;
                    from = p;
                }
            }
            next[j] = best + errorCost(row[i], value);
            paths[i * dcChoices + j] = static_cast<std::uint8_t>(from);
        }
        cost = next;
        before = here;
    }
    std::size_t choice = static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    for (std::size_t i = row.size(); i-- > 0;) {
        values[i] = static_cast<std::int16_t>(candidate(roundedOf(row[i]), choice));
        choice = paths[i * dcChoices + choice];
    }
}

}  // namespace quorvanel
