#include "conversion/jpeg/encoder/PictureEncoding.h"

#include <algorithm>
#include <exception>

#include "conversion/jpeg/encoder/SamplingChoice.h"
#include "conversion/model/ByteSink.h"

#if QUORVANEL_STRIPE_ENCODER
#include "conversion/jpeg/encoder/ParallelStripes.h"
#endif

namespace quorvanel {
namespace {

Failure encodeOnOneThread(const ScanlineSource& picture, const JpegSettings& settings, const PictureTables* tables,
                          ByteSink& out) noexcept
{
    try {
        const auto rows = picture.reader(0, picture.height());
        return encodeJpeg(picture, *rows, settings, out, tables);
    } catch (const std::exception&) {  // EOutOfMemory from the reader, or bad_alloc
        return {Failure::Kind::OutOfMemory, 0};
    }
}

#if QUORVANEL_STRIPE_ENCODER

// A stripe of some two million pixels makes a compressor's setup negligible beside its work, and keeps
// a stripe's coded data (the most that waits to be joined, per thread) around a megabyte.
constexpr std::uint64_t pixelsPerStripe = std::uint64_t{1} << 21;
// With several stripes per thread, threads that finish at different times wait little for each other.
constexpr std::uint64_t stripesPerThread = 4;

bool encodableInStripes(const ScanlineSource& picture)
{
    return picture.width() != 0 && picture.height() != 0 && picture.width() <= jpegMaxDimension() &&
           picture.height() <= jpegMaxDimension();
}

// Stripes of whole MCU rows for `threads`, as tall as `plan` asks or as balances the threads' work.
StripeSplit stripesFor(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan)
{
    const std::uint32_t width = picture.width();
    const std::uint32_t height = picture.height();
    const std::uint32_t mcuHeight = settings.mcuHeight();
    const std::uint64_t mcuRows = (std::uint64_t{height} + mcuHeight - 1) / mcuHeight;
    std::uint64_t mcuRowsPerStripe = plan.mcuRowsPerStripe;
    if (mcuRowsPerStripe == 0) {
        const std::uint64_t bySize = pixelsPerStripe / (std::uint64_t{width} * mcuHeight);
        const std::uint64_t perThreads = std::uint64_t{std::max(plan.threads, 1u)} * stripesPerThread;
        const std::uint64_t byBalance = (mcuRows + perThreads - 1) / perThreads;
        mcuRowsPerStripe = std::max<std::uint64_t>(1, std::min(bySize, byBalance));
    }
    mcuRowsPerStripe = std::min(mcuRowsPerStripe, mcuRows);
    const std::uint64_t stripes = (mcuRows + mcuRowsPerStripe - 1) / mcuRowsPerStripe;
    return {stripes, static_cast<std::uint32_t>(mcuRowsPerStripe * mcuHeight),
            static_cast<unsigned>(std::min<std::uint64_t>(std::max(plan.threads, 1u), stripes))};
}

StripeSplit splitFor(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan)
{
    // A picture the library refuses for its size goes to one thread, which reports that at once; so does
    // one whose rows come from a decoder that runs from the top. Each scan of a progressive file covers
    // the whole picture, with tables made for that picture's coefficients: there are no stripes to cut.
    if (plan.threads < 2 || settings.progressive || picture.sequential() || !encodableInStripes(picture))
        return {};
    return stripesFor(picture, settings, plan);
}

// The stripes a picture's symbols are counted in: those of `plan`, or one read from the top for a picture
// whose rows must be.
StripeSplit countingSplit(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan)
{
    return picture.sequential() ? StripeSplit{1, picture.height(), 1} : stripesFor(picture, settings, plan);
}

// Tables made for the symbols of the picture (of the values the trellis quantiser chooses with `trellis`,
// when given), counted in the stripes of `split`.
Failure countAndBuildTables(const ScanlineSource& picture, const JpegSettings& settings, const TrellisRates* trellis,
                            const StripeSplit& split, SymbolCounts& counts, ScanCoding& coding, PictureTables& tables,
                            ChosenStripes* chosen = nullptr) noexcept
{
    if (const Failure status = countSymbolsInParallel(picture, settings, trellis, split, counts, coding, chosen))
        return status;
    return buildOptimalTables(counts, coding, tables);
}

// Tables made for the picture, in two passes over its rows: its symbols counted in stripes (on one
// thread too, and in one stripe read from the top for a picture whose rows must be), the tables built
// from the counts, then the picture coded with them as it would be with the standard ones. Nothing of
// the whole picture is held between the passes but the counts.
Failure encodeWithTablesForPicture(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan,
                                   ByteSink& out) noexcept
{
    SymbolCounts counts;  // some 16 KiB
    ScanCoding coding;
    PictureTables tables;
    if (const Failure status = countAndBuildTables(picture, settings, nullptr, countingSplit(picture, settings, plan),
                                                   counts, coding, tables))
        return status;
    if (const StripeSplit split = splitFor(picture, settings, plan); split.stripes > 1)
        return encodeStripesInParallel(picture, settings, &tables, nullptr, split, out);
    return encodeOnOneThread(picture, settings, &tables, out);
}

// --smallest, in three passes over the rows, in the same stripes on any number of threads (the trellis
// sees one block, and the DC values of one MCU row, at a time, so neither the stripes nor the threads
// change a value): the symbols of the rounded values counted, and tables made from them, whose code
// lengths are the trellis's rates; the symbols of the values the trellis chooses with those rates
// counted, and tables made from them, the values kept as far as plan.chosenValueBytes allows; the
// picture coded with those tables, with the values kept, or the trellis choosing the same values again
// for a stripe whose values did not fit. A second pass of the trellis with the rates of the tables made
// from its first choices saves some 0.1 % more at equal SSIM, for 40 % more time: not worth it. A
// progressive file is coded in its scans by the library on one thread, with the values the trellis
// chooses and tables the library makes for them. Nothing of the whole picture is held between the
// passes but the counts and the values that fit in that budget.
Failure encodeSmallest(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan,
                       ByteSink& out) noexcept
{
    JpegSettings sequential = settings;
    sequential.progressive = false;
    const StripeSplit split = countingSplit(picture, sequential, plan);
    SymbolCounts counts;  // some 16 KiB
    ScanCoding coding;
    PictureTables tables;
    if (const Failure status = countAndBuildTables(picture, sequential, nullptr, split, counts, coding, tables))
        return status;
    const TrellisRates rates = trellisRatesOf(tables);  // 4 KiB
    if (settings.progressive) {
        try {
            const auto rows = picture.reader(0, picture.height());
            return encodeJpeg(picture, *rows, settings, out, nullptr, &rates);
        } catch (const std::exception&) {  // EOutOfMemory from the reader, or bad_alloc
            return {Failure::Kind::OutOfMemory, 0};
        }
    }
    ChosenStripes chosen;
    chosen.budget.bytesLeft = plan.chosenValueBytes;
    if (const Failure status = countAndBuildTables(picture, settings, &rates, split, counts, coding, tables, &chosen))
        return status;
    return encodeStripesInParallel(picture, settings, &tables, &rates, split, out, &chosen);
}

#endif

}  // namespace

bool stripeEncoderBuilt() noexcept
{
    return QUORVANEL_STRIPE_ENCODER != 0;
}

unsigned rowPassesFor(const JpegSettings& settings) noexcept
{
    const unsigned measuring = settings.measuresBeforeCoding() ? 1 : 0;
    if (!stripeEncoderBuilt() || !settings.countsBeforeCoding())
        return measuring + 1;
    // The trellis counts rounded values for its rates, then its own choices for the tables.
    return measuring + (settings.smallest && !settings.progressive ? 3 : 2);
}

Failure encodePictureOnThreads(const ScanlineSource& picture, const JpegSettings& asked, const StripePlan& plan,
                               ByteSink& out) noexcept
{
    JpegSettings settings = asked;
    if (const Failure status = chooseSampling(picture, settings))
        return status;
#if QUORVANEL_STRIPE_ENCODER
    if (settings.smallest && encodableInStripes(picture))
        return encodeSmallest(picture, settings, plan, out);
    if (settings.optimizedBaseline() && encodableInStripes(picture))
        return encodeWithTablesForPicture(picture, settings, plan, out);
    if (const StripeSplit split = splitFor(picture, settings, plan); split.stripes > 1)
        return encodeStripesInParallel(picture, settings, nullptr, nullptr, split, out);
#endif
    return encodeOnOneThread(picture, settings, nullptr, out);
}

Failure encodePictureOnThreads(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan,
                               ByteBuffer& out) noexcept
{
    MemorySink sink(jpegSizeGuess(picture));
    const Failure status = encodePictureOnThreads(picture, settings, plan, sink);
    if (!status)
        out = sink.take();
    return status;
}

}  // namespace quorvanel
