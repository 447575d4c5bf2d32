#include "conversion/jpeg/PictureEncoding.h"

#include <algorithm>
#include <exception>

#include "conversion/model/ByteSink.h"

#if QUORVANEL_STRIPE_ENCODER
#include "conversion/jpeg/ParallelStripes.h"
#endif

namespace quorvanel {
namespace {

Failure encodeOnOneThread(const ScanlineSource& picture, const JpegSettings& settings, ByteSink& out) noexcept
{
    try {
        const auto rows = picture.reader(0, picture.height());
        return encodeJpeg(picture, *rows, settings, out);
    } catch (const std::exception&) {  // EOutOfMemory from the reader, or bad_alloc
        return {Failure::Kind::OutOfMemory, 0};
    }
}

#if QUORVANEL_STRIPE_ENCODER

// The library's defaults subsample Cb and Cr 2 × 2, so a colour MCU is 16 rows high; a grey scan has
// one component, whose MCU is one 8 × 8 block.
std::uint32_t mcuHeightFor(const JpegSettings& settings)
{
    return settings.grayscale ? 8 : 16;
}

// A stripe of some two million pixels makes a compressor's setup negligible beside its work, and keeps
// a stripe's coded data (the most that waits to be joined, per thread) around a megabyte.
constexpr std::uint64_t pixelsPerStripe = std::uint64_t{1} << 21;
// With several stripes per thread, threads that finish at different times wait little for each other.
constexpr std::uint64_t stripesPerThread = 4;

struct StripeSplit {
    std::uint64_t stripes = 1;
    std::uint32_t rowsPerStripe = 0;
    unsigned threads = 1;
};

StripeSplit splitFor(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan)
{
    const std::uint32_t width = picture.width();
    const std::uint32_t height = picture.height();
    // A picture the library refuses for its size goes to one thread, which reports that at once; so does
    // one whose rows come from a decoder that runs from the top. Each scan of a progressive file covers
    // the whole picture, with tables made for that picture's coefficients: there are no stripes to cut.
    if (plan.threads < 2 || settings.progressive || picture.sequential() || width == 0 || height == 0 ||
        width > jpegMaxDimension() || height > jpegMaxDimension())
        return {};
    const std::uint32_t mcuHeight = mcuHeightFor(settings);
    const std::uint64_t mcuRows = (std::uint64_t{height} + mcuHeight - 1) / mcuHeight;
    std::uint64_t mcuRowsPerStripe = plan.mcuRowsPerStripe;
    if (mcuRowsPerStripe == 0) {
        const std::uint64_t bySize = pixelsPerStripe / (std::uint64_t{width} * mcuHeight);
        const std::uint64_t perThreads = std::uint64_t{plan.threads} * stripesPerThread;
        const std::uint64_t byBalance = (mcuRows + perThreads - 1) / perThreads;
        mcuRowsPerStripe = std::max<std::uint64_t>(1, std::min(bySize, byBalance));
    }
    mcuRowsPerStripe = std::min(mcuRowsPerStripe, mcuRows);
    const std::uint64_t stripes = (mcuRows + mcuRowsPerStripe - 1) / mcuRowsPerStripe;
    return {stripes, static_cast<std::uint32_t>(mcuRowsPerStripe * mcuHeight),
            static_cast<unsigned>(std::min<std::uint64_t>(plan.threads, stripes))};
}

#endif

}  // namespace

bool stripeEncoderBuilt() noexcept
{
    return QUORVANEL_STRIPE_ENCODER != 0;
}

Failure encodePictureOnThreads(const ScanlineSource& picture, const JpegSettings& settings, const StripePlan& plan,
                               ByteSink& out) noexcept
{
#if QUORVANEL_STRIPE_ENCODER
    if (const StripeSplit split = splitFor(picture, settings, plan); split.stripes > 1)
        return encodeStripesInParallel(picture, settings, split.rowsPerStripe, split.threads, out);
#endif
    return encodeOnOneThread(picture, settings, out);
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
