// One picture encoded on several threads, byte for byte the file that encodeJpeg writes on one. The
// picture is cut into stripes of whole MCU rows, which threads encode at once (ParallelStripes); the stripes
// are as tall as balances the threads' work and keeps the coded data waiting to be joined small.
//
// The stripe encoder is built only when the JPEG library's internals are those it was written for
// (LibjpegInternals.h); otherwise, for a progressive file (whose scans each cover the whole picture),
// and whenever stripes would not help, the picture is encoded on the calling thread (tables made for
// the picture then by the library itself, which holds the whole picture's coefficients to make them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/jpeg/encoder/LibjpegEncoder.h"
#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ByteSink.h"

namespace quorvanel {

struct StripePlan {
    unsigned threads = 1;                // the calling thread included
    std::uint32_t mcuRowsPerStripe = 0;  // 0: chosen from the picture's size and the threads; an MCU row
                                         // is 16 pixel rows in colour (8 with the luma sampled 2x1 or
                                         // 1x1), 8 in grey
    // --smallest: the bytes in which the values the trellis chose while counting a picture's symbols are
    // kept for coding it (ChosenBlocks.h), for all its stripes together; a stripe that does not fit is
    // chosen again. 32 MiB hold those of a photo of 8000 × 6000 pixels at quality 75 (some 30 MiB), so
    // that its third pass runs no trellis: the peak is bounded whatever the size.
    std::size_t chosenValueBytes = std::size_t{32} << 20;
};

// Whether this build has the stripe encoder; for tests, which skip what needs it.
[[nodiscard]] bool stripeEncoderBuilt() noexcept;

// How many times encoding reads each row of a picture: twice for tables made for the picture (once to
// count its symbols, once to code them) when the stripe encoder is built, once otherwise; for
// settings.smallest three times (twice in a progressive file), when the stripe encoder is built; once
// more when the chroma's sampling is chosen for a colour picture (settings.chooseSampling).
[[nodiscard]] unsigned rowPassesFor(const JpegSettings& settings) noexcept;

// Encodes `picture` as encodeJpeg does, on up to `plan.threads` threads, into `out` in order as the
// bytes are made. Tables made for the picture (settings.optimize) are counted and coded in two passes
// over the rows, in stripes even on one thread: the library's own way holds every coefficient of the
// picture. One thread, a picture of one stripe, a picture the library refuses for its size, a
// progressive file, a picture whose rows must be read from the top (ScanlineSource::sequential), or a
// build without the stripe encoder: encodes on the calling thread. Never throws; on failure `out` has
// had some of the bytes. settings.smallest (with the stripe encoder built) is encoded in stripes on
// any number of threads, the same bytes on each; a progressive file so asked for, on the calling thread.
// settings.chooseSampling: the sampling is chosen first, in a pass over the rows (SamplingChoice.h).
[[nodiscard]] Failure encodePictureOnThreads(const ScanlineSource& picture, const JpegSettings& settings,
                                             const StripePlan& plan, ByteSink& out) noexcept;

// The same into memory: `out` becomes the file's bytes, and is left as it was on failure.
[[nodiscard]] Failure encodePictureOnThreads(const ScanlineSource& picture, const JpegSettings& settings,
                                             const StripePlan& plan, ByteBuffer& out) noexcept;

}  // namespace quorvanel
