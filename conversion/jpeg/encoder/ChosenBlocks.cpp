#include "conversion/jpeg/encoder/ChosenBlocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorvanel {
namespace {

// The most a block takes: its DC value, the count of its non-zero AC values, and each of the 63 with
// its place (one byte) and value (two).
constexpr std::size_t largestBlockBytes = 2 + 1 + 63 * 3;
// The room grows by this much at a time (ByteBuffer moves its pages rather than copy them), so that no
// stripe holds much of the budget it does not fill.
constexpr std::size_t growth = std::size_t{64} << 10;

// Takes `bytes` from `budget`, or nothing when it has less left.
bool take(ChosenBlocksBudget& budget, std::size_t bytes) noexcept
{
    std::size_t left = budget.bytesLeft.load(std::memory_order_relaxed);
    do {
        if (left < bytes)
            return false;
    } while (!budget.bytesLeft.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
    return true;
}

void putValue(std::uint8_t* at, std::int16_t value) noexcept
{
    std::memcpy(at, &value, sizeof value);
}

std::int16_t valueAt(const std::uint8_t* at) noexcept
{
    std::int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

bool ChosenBlocks::append(const std::int16_t* const* blocks, std::size_t count, ChosenBlocksBudget& budget) noexcept
{
    if (abandoned_)
        return false;
    const std::size_t needed = used_ + count * largestBlockBytes;
    if (needed > bytes_.size()) {
        const std::size_t size = std::max(needed, bytes_.size() + growth);
        const std::size_t more = size - bytes_.size();
        const bool granted = take(budget, more);
        // Small pages: a huge one would be charged whole however little of it is written.
        if (granted && bytes_.empty())
            bytes_ = ByteBuffer::tryUninitialised(size, ByteBuffer::Pages::Small);
        if (!granted || bytes_.data() == nullptr || !bytes_.tryResize(size)) {
            if (granted)
                budget.bytesLeft.fetch_add(more, std::memory_order_relaxed);
            release(budget);
            abandoned_ = true;
            return false;
        }
    }
    std::uint8_t* at = bytes_.data() + used_;
    for (std::size_t b = 0; b < count; ++b) {
        const std::int16_t* block = blocks[b];
        putValue(at, block[0]);
        std::uint8_t* countAt = at + 2;
        at += 3;
        const std::uint64_t nonZero = nonZeroCoefficients(block) & ~std::uint64_t{1};
        for (std::uint64_t left = nonZero; left != 0; left &= left - 1) {
            const auto i = static_cast<std::uint8_t>(std::countr_zero(left));
            at[0] = i;
            putValue(at + 1, block[i]);
            at += 3;
        }
        *countAt = static_cast<std::uint8_t>(std::popcount(nonZero));
    }
    used_ = static_cast<std::size_t>(at - bytes_.data());
    return true;
}

bool ChosenBlocks::readNext(std::size_t count, Mcu& out) noexcept
{
    if (read_ >= used_)
        return false;
    const std::uint8_t* at = bytes_.data() + read_;
    for (std::size_t b = 0; b < count; ++b) {
        std::array<std::int16_t, 64>& block = out[b];
        block.fill(0);
        block[0] = valueAt(at);
        const std::size_t nonZero = at[2];
        at += 3;
        for (std::size_t i = 0; i < nonZero; ++i, at += 3)
            block[at[0]] = valueAt(at + 1);
    }
    read_ = static_cast<std::size_t>(at - bytes_.data());
    return true;
}

void ChosenBlocks::release(ChosenBlocksBudget& budget) noexcept
{
    budget.bytesLeft.fetch_add(bytes_.size(), std::memory_order_relaxed);
    bytes_ = ByteBuffer();
    used_ = 0;
    read_ = 0;
}

}  // namespace quorvanel
