// The values the trellis chose for a stripe's MCUs, kept between --smallest's pass that counts their
// symbols and the one that codes them, so that the second need not choose them again: the trellis is
// most of the time of each. Kept compact (a block's DC value, then its non-zero AC values with their
// places: some 15 bytes for a block of a photo against the 128 of a whole one), and only within a
// budget shared by all the stripes of a picture, so that the memory stays bounded whatever its size: a
// stripe whose values do not fit is chosen again, to the same values, when it is coded.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "conversion/jpeg/encoder/HuffmanCoder.h"
#include "conversion/model/ByteBuffer.h"

namespace quorvanel {

// The bytes that the kept values of all a picture's stripes may take, shared by the threads.
struct ChosenBlocksBudget {
    std::atomic<std::size_t> bytesLeft{0};
};

class ChosenBlocks {
public:
    // The MCUs of one stripe, in the order the scan codes them.
    using Mcu = std::array<std::array<std::int16_t, 64>, ScanCoding::maxBlocksInMcu>;

    // Appends an MCU of `count` blocks (each stored row by row) from `budget`. When the budget has no
    // room for it, forgets every MCU kept so far, gives their bytes back and returns false; it keeps
    // nothing more after that.
    bool append(const std::int16_t* const* blocks, std::size_t count, ChosenBlocksBudget& budget) noexcept;

    // Whether every MCU appended was kept.
    [[nodiscard]] bool complete() const noexcept { return !abandoned_ && used_ != 0; }

    // The next MCU of `count` blocks, from the first on. Returns false when all those appended were read.
    [[nodiscard]] bool readNext(std::size_t count, Mcu& out) noexcept;

    // Lets go of the values, giving their bytes back to `budget`.
    void release(ChosenBlocksBudget& budget) noexcept;

private:
    ByteBuffer bytes_;
    std::size_t used_ = 0;
    std::size_t read_ = 0;
    bool abandoned_ = false;
};

}  // namespace quorvanel
