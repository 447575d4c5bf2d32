// One picture encoded in stripes on several threads. Each thread takes the next stripe not yet taken
// and runs it through its own compressor (StripeCompressor); whichever thread finishes the stripe that is
// next in the file joins it, and any finished ones after it, onto the output: the header from the first
// stripe, each stripe's first MCU coded against the last DC values of the stripe above, then its other
// MCUs at bit level, and EOI after the last. So the output leaves in order while other stripes are
// still being encoded, and only the stripes finished ahead of the one being joined wait in memory.
// Tables made for the picture come from a pass before that one, over the same stripes, that only counts
// the symbols each stripe would be coded with.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/jpeg/encoder/ChosenBlocks.h"
#include "conversion/jpeg/encoder/HuffmanCoder.h"
#include "conversion/jpeg/encoder/OptimalTables.h"
#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/jpeg/encoder/TrellisQuantiser.h"
#include "conversion/model/ByteSink.h"
#include "conversion/model/Failure.h"
#include "conversion/model/JpegSettings.h"

namespace quorvanel {

// The values the trellis chose for each stripe while its symbols were counted, kept for coding, within
// a budget (ChosenBlocks.h).
struct ChosenStripes {
    std::vector<ChosenBlocks> stripes;  // by stripe
    ChosenBlocksBudget budget;
};

// How a picture is cut into stripes of whole MCU rows, and on how many threads they are worked.
struct StripeSplit {
    std::uint64_t stripes = 1;
    std::uint32_t rowsPerStripe = 0;  // a multiple of the MCU height
    unsigned threads = 1;
};

// Encodes `picture` with sequential `settings` in the stripes of `split` on up to its threads, the
// calling one included, into `sink`, with `tables` made for the picture when given, and the blocks'
// values chosen by the trellis quantiser with `trellis` when given. A thread that cannot be started
// leaves the work to fewer. The threads have ended when it returns; on failure the status is that of
// the first stripe in the picture that failed. With `chosen` (from countSymbolsInParallel with the same
// trellis rates and split), a stripe whose values it keeps complete takes them from there instead of
// choosing them again, and lets go of them once coded. Never throws.
[[nodiscard]] Failure encodeStripesInParallel(const ScanlineSource& picture, const JpegSettings& settings,
                                              const PictureTables* tables, const TrellisRates* trellis,
                                              const StripeSplit& split, ByteSink& sink,
                                              ChosenStripes* chosen = nullptr) noexcept;

// The first pass of tables made for the picture: counts the symbols of the whole picture's scan in
// stripes as encodeStripesInParallel cuts them (`split`), on up to its threads, and says how the scan is
// coded. Each stripe's counts are added up as it finishes, so that nothing of a stripe waits but the DC
// values at its top and bottom; the DC differences between stripes are counted last. With `trellis`,
// the symbols of the values the trellis quantiser chooses with those rates, and with `chosen` (its
// budget set, no stripes yet), those values kept for each stripe as far as the budget allows. Never
// throws.
[[nodiscard]] Failure countSymbolsInParallel(const ScanlineSource& picture, const JpegSettings& settings,
                                             const TrellisRates* trellis, const StripeSplit& split,
                                             SymbolCounts& counts, ScanCoding& coding,
                                             ChosenStripes* chosen = nullptr) noexcept;

}  // namespace quorvanel
