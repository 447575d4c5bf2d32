// The quantisation tables --smallest codes with. The standard luma table's steps grow fast towards the
// high frequencies, so rounding drops most of a picture's fine detail outright; with the trellis
// choosing, block by block, which values are worth their bits, finer high-frequency steps let it keep
// the detail that is cheap and drop the rest. Here the steps beyond the three lowest diagonals
// (u + v > 2) shrink with u + v, exponentially, down to a sixth of the standard's at the highest.
// bench/rate-distortion.sh finds this some 10 points more saving at equal SSIM on luma than the
// standard table gives the trellis, with PSNR higher on average; a third of the way saved some 3
// points, and down to a ninth made the astronaut photo worse than cjpeg's at SSIM 0.95 (eleven
// pictures other than the script's, measured beside it, agree). The chroma keeps the standard table.
//
// Both tables are scaled 1.5 times as coarse as the quality's standard scaling, so that a quality gives
// about the look it gives with the standard tables, in fewer bytes (the finer table alone looks as the
// standard one does some 15 qualities higher); the ratio of luma to chroma steps stays the standard's,
// which the chroma's share of the bytes depends on.
#pragma once

#include <array>

namespace quorvanel {

// Row by row, as the standard's Table K.1.
inline constexpr std::array<unsigned, 64> smallestLumaSteps = {
    16, 11, 10, 14, 18, 26, 28, 29,  //
    12, 12, 12, 14, 17, 32, 28, 22,  //
    14, 11, 12, 15, 22, 27, 28, 20,  //
    12, 13, 14, 16, 24, 35, 28, 19,  //
    13, 14, 20, 26, 28, 38, 31, 20,  //
    15, 19, 26, 26, 28, 31, 29, 21,  //
    27, 30, 32, 30, 31, 31, 27, 19,  //
    34, 37, 33, 30, 29, 22, 20, 16,
};

// The tables' scale against the quality's standard one, in tenths.
inline constexpr int smallestScaleTenths = 15;

}  // namespace quorvanel
