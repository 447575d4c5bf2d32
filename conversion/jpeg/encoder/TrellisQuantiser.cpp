#include "conversion/jpeg/encoder/TrellisQuantiser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>

namespace quorvanel {
namespace {

// lambda = lambdaScale × √(the table's mean AC step / referenceStep) / (lambdaOffset + the block's
// mean squared AC coefficient): flat blocks, where an error shows most, keep more of their values than
// busy ones, and coarse tables (low qualities, the chroma's) more than fine ones. Chosen with
// bench/rate-distortion.sh (bytes at SSIM-Y 0.95 and 0.98 against cjpeg -optimize, over photos and
// made pictures): a constant lambda left the plasma larger than cjpeg's at 0.98; the error in steps
// unweighed, or weighed by the step's square (the plain squared error), saved half as much or less;
// the same lambda at every step saved some 0.5 % less, one growing with the step itself 1 % less.
// With --smallest's own luma table (SmallestQuantTables.h), a scale of 33000 and each error weighed by
// its step to the power 1.3 saved some 1 % more than 45000 and the step itself.
constexpr float lambdaScale = 33000.0F;
constexpr float referenceStep = 30.0F;  // the standard luma table's mean AC step at quality 75
constexpr float errorWeightPower = 1.3F;
constexpr float lambdaOffset = 1448.0F;
// A DC error weighs 0.6 of what an AC error of the same size in steps does, against the mean AC step:
// the choice along a row (DcTrellis.h) then flattens more of the small differences of smooth areas,
// which bench/rate-distortion.sh finds worth it (at 1 and at 0.25 the bytes at equal SSIM grew).
constexpr float dcWeightScale = 0.6F;

// What a symbol without a code in the table costs: more than any code the table has.
constexpr float missingCodeBits = 17.0F;

// Baseline AC values take at most 10 bits (size 10); DC values at most 11.
constexpr int largestAc = 1023;
constexpr int largestDc = 2047;

constexpr std::uint8_t endOfBlock = 0x00;
constexpr std::uint8_t zeroRun = 0xF0;  // ZRL: sixteen zeros

// The factored DCT below (Arai, Agui and Nakajima's) gives each coefficient times 8 × aanScale[u] ×
// aanScale[v], aanScale[0] = 1, aanScale[k] = √2 × cos(k π / 16); dctScale[k] undoes that for the k-th
// coefficient in zigzag order.
const auto dctScale = [] {
    std::array<double, 8> aanScale{};
    for (std::size_t k = 0; k < 8; ++k)
        aanScale[k] = k == 0 ? 1.0 : std::numbers::sqrt2 * std::cos(static_cast<double>(k) * std::numbers::pi / 16.0);
    std::array<float, 64> table{};
    for (std::size_t k = 0; k < 64; ++k)
        table[k] = static_cast<float>(1.0 / (8.0 * aanScale[naturalOrder[k] % 8] * aanScale[naturalOrder[k] / 8]));
    return table;
}();

// Where the k-th coefficient in zigzag order sits in a block stored column by column.
constexpr auto transposedOrder = [] {
    std::array<std::uint8_t, 64> table{};
    for (std::size_t k = 0; k < 64; ++k)
        table[k] = static_cast<std::uint8_t>(naturalOrder[k] % 8 * 8 + naturalOrder[k] / 8);
    return table;
}();

// The one-dimensional factored DCT of eight lanes at once, sample x of lane y at in[x][y], frequency u
// of lane y to out[u][y], up to aanScale[u]: 5 multiplies and 29 adds a lane, each step done on the
// eight lanes together, which the compiler vectorises. Inline, so that the compiler puts
// it in both passes instead of calling it (7 ns of a block's 56).
inline void factoredDct(const float (&in)[8][8], float (&out)[8][8]) noexcept
{
    for (std::size_t y = 0; y < 8; ++y) {
        const float sum07 = in[0][y] + in[7][y];
        const float difference07 = in[0][y] - in[7][y];
        const float sum16 = in[1][y] + in[6][y];
        const float difference16 = in[1][y] - in[6][y];
        const float sum25 = in[2][y] + in[5][y];
        const float difference25 = in[2][y] - in[5][y];
        const float sum34 = in[3][y] + in[4][y];
        const float difference34 = in[3][y] - in[4][y];

        // The even frequencies.
        const float outerSum = sum07 + sum34;
        const float outerDifference = sum07 - sum34;
        const float innerSum = sum16 + sum25;
        const float innerDifference = sum16 - sum25;
        out[0][y] = outerSum + innerSum;
        out[4][y] = outerSum - innerSum;
        const float rotated = (innerDifference + outerDifference) * 0.707106781F;  // cos(4π/16)
        out[2][y] = outerDifference + rotated;
        out[6][y] = outerDifference - rotated;

        // The odd frequencies.
        const float low = difference34 + difference25;
        const float middle = difference25 + difference16;
        const float high = difference16 + difference07;
        const float shared = (low - high) * 0.382683433F;        // cos(6π/16)
        const float lowRotated = 0.541196100F * low + shared;    // cos(2π/16) - cos(6π/16)
        const float highRotated = 1.306562965F * high + shared;  // cos(2π/16) + cos(6π/16)
        const float middleRotated = middle * 0.707106781F;
        const float plus = difference07 + middleRotated;
        const float minus = difference07 - middleRotated;
        out[5][y] = minus + lowRotated;
        out[3][y] = minus - lowRotated;
        out[1][y] = plus + highRotated;
        out[7][y] = plus - highRotated;
    }
}

int sizeCategory(unsigned magnitude) noexcept
{
    return static_cast<int>(std::bit_width(magnitude));
}

}  // namespace

AcRates acRatesOf(const HuffmanCode& code) noexcept
{
    AcRates rates;
    for (std::size_t symbol = 0; symbol < 256; ++symbol) {
        const float codeBits = code.length[symbol] != 0 ? static_cast<float>(code.length[symbol]) : missingCodeBits;
        rates.bits[symbol] = codeBits + static_cast<float>(symbol & 15);
    }
    return rates;
}

DcRates dcRatesOf(const HuffmanCode& code) noexcept
{
    DcRates rates;
    for (std::size_t size = 0; size < rates.bits.size(); ++size) {
        const float codeBits = code.length[size] != 0 ? static_cast<float>(code.length[size]) : missingCodeBits;
        rates.bits[size] = codeBits + static_cast<float>(size);
    }
    return rates;
}

TrellisRates trellisRatesOf(const PictureTables& tables) noexcept
{
    const auto codeOf = [](const HuffmanTableSpec& table, HuffmanCode& code) {
        return table.used && makeHuffmanCode(std::span<const std::uint8_t, 17>(table.bits),
                                             std::span<const std::uint8_t, 256>(table.symbols), code);
    };
    TrellisRates rates;
    for (std::size_t t = 0; t < ScanCoding::maxTables; ++t) {
        HuffmanCode code;
        if (codeOf(tables.dc[t], code))
            rates.dc[t] = dcRatesOf(code);
        if (codeOf(tables.ac[t], code))
            rates.ac[t] = acRatesOf(code);
    }
    return rates;
}

void forwardDct(const std::uint8_t* const* rows, std::size_t column, float* out) noexcept
{
    // Down the columns, then along the rows: the first pass takes the rows as they are, sample y of
    // column x at samples[y][x], and gives frequency v of column x at down[v][x]; turned over, that is
    // the input of the second, which gives frequency u of row v at across[u][v], read in zigzag order.
    // The bytes gathered first, so that their conversion is one loop the compiler vectorises.
    std::uint8_t bytes[8][8];
    for (std::size_t y = 0; y < 8; ++y)
        std::memcpy(bytes[y], rows[y] + column, 8);
    float samples[8][8];
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x)
            samples[y][x] = static_cast<float>(static_cast<int>(bytes[y][x]) - 128);
    float down[8][8];
    factoredDct(samples, down);
    float turned[8][8];
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t x = 0; x < 8; ++x)
            turned[x][v] = down[v][x];
    float across[8][8];
    factoredDct(turned, across);
    const float* acrossByColumn = &across[0][0];
    for (std::size_t k = 0; k < 64; ++k)
        out[k] = acrossByColumn[transposedOrder[k]] * dctScale[k];
}

TrellisSteps trellisStepsOf(const std::uint16_t* steps) noexcept
{
    TrellisSteps out;
    out.dcReciprocal = 1.0F / static_cast<float>(steps[0]);
    float stepSum = 0.0F;
    for (std::size_t i = 1; i < 64; ++i)
        stepSum += static_cast<float>(steps[i]);
    out.lambdaScale = lambdaScale * std::sqrt(stepSum / 63.0F / referenceStep);
    out.dcWeight = dcWeightScale * static_cast<float>(steps[0]) * 63.0F / stepSum;
    // Each error weighed by its step against the mean AC step, to errorWeightPower.
    for (std::size_t k = 1; k < 64; ++k) {
        const float step = static_cast<float>(steps[naturalOrder[k]]);
        out.reciprocal[k] = 1.0F / step;
        out.weight[k] = std::pow(step * 63.0F / stepSum, errorWeightPower);
    }
    return out;
}

void quantiseBlock(const float* coefficients, const TrellisSteps& steps, const AcRates& rates, std::int16_t* out,
                   DcCoefficient& dc) noexcept
{
    const auto rounded = [](float value) { return static_cast<int>(std::floor(value + 0.5F)); };
    out[0] =
        static_cast<std::int16_t>(std::clamp(rounded(coefficients[0] * steps.dcReciprocal), -largestDc, largestDc));

    // The AC coefficients in quantisation steps; the distortion of coding each as 0; the block's energy,
    // in eight sums side by side; and the positions whose value rounds to something other than 0, the
    // only ones the trellis may code. Each loop runs over whole arrays, which the compiler vectorises.
    const std::array<float, 64>& weight = steps.weight;
    std::array<float, 64> inSteps;
    std::array<float, 64> zeroDistortion;
    std::array<std::uint8_t, 64> roundsToValue;
    for (std::size_t k = 0; k < 64; ++k) {
        const float value = coefficients[k] * steps.reciprocal[k];  // 0 for the DC
        inSteps[k] = value;
        zeroDistortion[k] = weight[k] * value * value;
        roundsToValue[k] = static_cast<std::uint8_t>(std::abs(value) >= 0.5F);
    }
    std::array<float, 8> energyParts{};
    for (std::size_t lane = 1; lane < 8; ++lane)
        energyParts[lane] = coefficients[lane] * coefficients[lane];
    for (std::size_t k = 8; k < 64; k += 8)
        for (std::size_t lane = 0; lane < 8; ++lane)
            energyParts[lane] += coefficients[k + lane] * coefficients[k + lane];
    float energy = 0.0F;
    for (const float part : energyParts)
        energy += part;
    const float lambda = steps.lambdaScale / (lambdaOffset + energy / 63.0F);
    dc = {coefficients[0] * steps.dcReciprocal, lambda * steps.dcWeight};
    std::fill(out + 1, out + 64, std::int16_t{0});
    // Bit k of `candidates` set for position k: the flags of eight positions, one a byte, gathered into
    // the top byte by one multiplication, which moves each to its own bit with no carry between them.
    std::uint64_t candidates = 0;
    for (std::size_t group = 0; group < 8; ++group) {
        std::uint64_t flags = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&flags, &roundsToValue[group * 8], 8);
        else
            for (std::size_t i = 0; i < 8; ++i)
                flags |= std::uint64_t{roundsToValue[group * 8 + i]} << (i * 8);
        candidates |= (flags * 0x0102040810204080U >> 56) << (group * 8);
    }
    if (candidates == 0)
        return;

    // The states: position 0 (nothing coded yet) and each position whose value may be non-zero, in
    // order. For state s at position statePosition[s], stateCost[s] is the least cost of coding positions
    // 1..statePosition[s] with a non-zero value at the last, less lambda × the distortion of coding them
    // all as zeros (which stateFloor[s] holds), so that the zeros after it are added as a difference.
    std::array<float, 64> stateCost;
    std::array<float, 64> stateFloor;
    std::array<std::uint8_t, 64> statePosition;
    std::array<std::uint8_t, 64> previous;  // by position: the position of the value coded before
    std::array<std::int16_t, 64> chosen;    // by position
    stateCost[0] = 0.0F;
    stateFloor[0] = 0.0F;
    statePosition[0] = 0;
    std::size_t stateCount = 1;
    const float zrlBits = rates.bits[zeroRun];
    // The distortion of coding positions 1..zeroedUpTo as zeros, summed as far as the states need it.
    float zeroed = 0.0F;
    std::size_t zeroedUpTo = 0;

    for (std::uint64_t left = candidates; left != 0; left &= left - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(left));
        while (zeroedUpTo < k)
            zeroed += zeroDistortion[++zeroedUpTo];
        const float magnitude = std::abs(inSteps[k]);
        // Truncation rounds a magnitude down: floor() is a library call where SSE4.1 is not assumed.
        const int nearest = std::min(static_cast<int>(magnitude + 0.5F), largestAc);
        // The rounded value, and the largest value of the size category below, one bit shorter. A value
        // two categories down is two steps off or more: at the lambdas here its error outweighs the
        // bits it saves.
        const int largestSize = sizeCategory(static_cast<unsigned>(nearest));
        const int smallerSize = std::max(1, largestSize - 1);
        const int smallerValue = largestSize == 1 ? nearest : (1 << smallerSize) - 1;
        const auto valueCost = [&](int value) {
            const float error = magnitude - static_cast<float>(value);
            return lambda * weight[k] * error * error;
        };
        const float nearestCost = valueCost(nearest);
        const float smallerCost = valueCost(smallerValue);
        const float leastValueCost = std::min(nearestCost, smallerCost);
        // The best path so far: its cost, and its state times 2, plus 1 when it takes the smaller value.
        // Chosen without branches, which the data would leave the processor guessing at.
        float best = std::numeric_limits<float>::infinity();
        std::size_t bestChoice = 0;
        // From the nearest state back. A state's path costs at least the distortion of the zeros from it
        // to here, which only grows further back: once that alone is no better, no state before it is.
        for (std::size_t s = stateCount; s-- > 0;) {
            if (leastValueCost - stateFloor[s] >= best)
                break;
            const std::size_t run = k - statePosition[s] - 1;
            const float runCost = stateCost[s] + static_cast<float>(run / 16) * zrlBits;
            const std::size_t symbol = (run % 16) << 4;
            const float withNearest =
                runCost + rates.bits[symbol | static_cast<std::size_t>(largestSize)] + nearestCost;
            const float withSmaller =
                runCost + rates.bits[symbol | static_cast<std::size_t>(smallerSize)] + smallerCost;
            // The nearest value on a tie, and the state seen first.
            const bool smallerWins = withSmaller < withNearest;
            const float here = smallerWins ? withSmaller : withNearest;
            const std::size_t choice = s * 2 + (smallerWins ? 1 : 0);
            // As masks: the compiler would turn a choice between two values back into a branch.
            const std::size_t better = std::size_t{0} - static_cast<std::size_t>(here < best);
            best = std::min(best, here);
            bestChoice ^= (bestChoice ^ choice) & better;
        }
        const std::size_t bestFrom = statePosition[bestChoice / 2];
        const int bestValue = bestChoice % 2 != 0 ? smallerValue : nearest;
        stateCost[stateCount] = best - lambda * zeroDistortion[k];
        stateFloor[stateCount] = lambda * zeroed;
        statePosition[stateCount] = static_cast<std::uint8_t>(k);
        ++stateCount;
        previous[k] = static_cast<std::uint8_t>(bestFrom);
        chosen[k] = static_cast<std::int16_t>(inSteps[k] < 0 ? -bestValue : bestValue);
    }

    // The last non-zero value: the zeros after it cost their distortion, and an EOB unless it is at 63.
    // Back from the last state, with the same bound as above. The distortion of all the zeros, which
    // every path adds alike, is left out of the costs compared.
    float best = std::numeric_limits<float>::infinity();
    std::size_t last = 0;
    for (std::size_t s = stateCount; s-- > 0;) {
        if (-stateFloor[s] >= best)
            break;
        const std::size_t from = statePosition[s];
        const float cost = stateCost[s] + (from == 63 ? 0.0F : rates.bits[endOfBlock]);
        if (cost < best) {
            best = cost;
            last = from;
        }
    }
    for (std::size_t k = last; k != 0; k = previous[k])
        out[naturalOrder[k]] = chosen[k];
}

}  // namespace quorvanel
