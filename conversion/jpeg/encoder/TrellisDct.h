// The trellis quantiser (TrellisQuantiser.h) in a compressor, for --smallest: once the compressor has
// started, its forward DCT and quantisation step is replaced by ours, which computes each block's
// coefficients and chooses their values for rate and distortion. Everything after it (the blocks the
// coefficient controller pads at the picture's edges, the entropy coding, a progressive file's scans)
// is as before. Reaches into the library's internals (LibjpegInternals.h).
#pragma once

#include <array>

#include "conversion/jpeg/LibjpegInternals.h"
#include "conversion/jpeg/encoder/TrellisQuantiser.h"

namespace quorvanel {

// What the compressor calls in place of its own forward DCT. Holds no C++ object with a destructor: it
// lives in a session's state, which a longjmp may leave.
struct TrellisDct {
    jpeg_forward_dct library;  // first member: the compressor calls through a pointer to it
    const TrellisRates* rates = nullptr;
    std::array<TrellisSteps, NUM_QUANT_TBLS> steps{};  // by the library's table number

    // With `keepsDc`, each block the DCT fills for one MCU, and its DC coefficient, until the entropy
    // encoder takes them (takeDcOf): the blocks of an MCU it did not fill are padding that the
    // coefficient controller made past the picture's edge.
    bool keepsDc = false;
    std::array<const JBLOCK*, C_MAX_BLOCKS_IN_MCU> filled{};
    std::array<DcCoefficient, C_MAX_BLOCKS_IN_MCU> dc{};
    std::size_t filledCount = 0;
};

// Puts `hook` in place of the started compressor's forward DCT, choosing values with `rates`, which
// must outlive the compressor's session.
void installTrellisDct(jpeg_compress_struct& compressor, TrellisDct& hook, const TrellisRates& rates);

// Puts `hook` in place of the started compressor's forward DCT, doing nothing: for a stripe whose values
// were chosen before (ChosenBlocks.h), whose blocks the compressor fills for nothing.
void installNoDct(jpeg_compress_struct& compressor, TrellisDct& hook);

// For an MCU whose blocks are `blocks` (`count` of them), the DC coefficient of each the DCT filled to
// `dc`, and whether it filled it to `filled`; then forgets them, for the next MCU. With `keepsDc` only.
void takeDcOf(TrellisDct& hook, const JBLOCKROW* blocks, std::size_t count, DcCoefficient* dc, bool* filled) noexcept;

}  // namespace quorvanel
