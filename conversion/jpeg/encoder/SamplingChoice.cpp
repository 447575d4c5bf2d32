#include "conversion/jpeg/encoder/SamplingChoice.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <exception>
#include <vector>

#include <jpeglib.h>

#include "conversion/jpeg/encoder/LibjpegEncoder.h"

namespace quorvanel {
namespace {

// JFIF's Cb and Cr less 128, in sixteenths: its coefficients in units of 1/16384, the products shifted
// down by 10. Within ±2048.
struct ChromaSixteenths {
    std::int32_t cb = 0;
    std::int32_t cr = 0;
};

ChromaSixteenths chromaOf(const std::uint8_t* bgr) noexcept
{
    const std::int32_t b = bgr[0];
    const std::int32_t g = bgr[1];
    const std::int32_t r = bgr[2];
    return {(-2765 * r - 5427 * g + 8192 * b) >> 10, (8192 * r - 6860 * g - 1332 * b) >> 10};
}

// 4 × the sum over a group of four values of their squared distance from the group's mean: exact in
// integers, at most 2^26 for values within ±2048.
std::uint64_t spreadOfFour(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) noexcept
{
    const std::int64_t sum = a + b + c + d;
    return static_cast<std::uint64_t>(4 * (a * a + b * b + c * c + d * d) - sum * sum);
}

// Some four million pixels measured tell a picture's colour detail apart as well as all of them: a larger
// picture is measured on every how-many-th pair of rows, spread evenly over it.
constexpr std::uint64_t groupsMeasured = std::uint64_t{1} << 20;

}  // namespace

Failure measureChromaDetail(const ScanlineSource& picture, ChromaDetail& detail) noexcept
{
    detail = {};
    const std::uint32_t width = picture.width();
    const std::uint32_t height = picture.height();
    // A picture the encoder refuses for its size is refused by it: nothing to measure.
    if (width < 2 || height < 2 || width > jpegMaxDimension() || height > jpegMaxDimension())
        return {};
    const std::size_t pixelBytes = picture.layout() == ScanlineLayout::Bgrx ? 4 : 3;
    const std::uint32_t groupsAcross = width / 2;
    const std::uint32_t pairs = height / 2;
    const std::uint64_t everyPair = (std::uint64_t{groupsAcross} * pairs + groupsMeasured - 1) / groupsMeasured;
    try {
        const auto rows = picture.reader(0, height);
        std::vector<ChromaSixteenths> upper(std::size_t{groupsAcross} * 2);
        // Within 2^57: at most 2^30 groups of at most 2^27 (both chromas) each.
        std::uint64_t spread = 0;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = rows->row(y);
            if (row == nullptr) {
                const Failure failure = rows->failure();
                return failure ? failure : Failure{Failure::Kind::ReadError, 0};
            }
            // Every row is read (the reader's rows go in order, each once, and a stop is seen between
            // them); those of the pairs measured are measured, the last of an odd height has no pair.
            if (y / 2 == pairs || y / 2 % everyPair != 0)
                continue;
            if (y % 2 == 0) {
                for (std::size_t x = 0; x < upper.size(); ++x)
                    upper[x] = chromaOf(row + x * pixelBytes);
                continue;
            }
            for (std::uint32_t group = 0; group < groupsAcross; ++group) {
                const ChromaSixteenths a = upper[2 * std::size_t{group}];
                const ChromaSixteenths b = upper[2 * std::size_t{group} + 1];
                const ChromaSixteenths c = chromaOf(row + 2 * std::size_t{group} * pixelBytes);
                const ChromaSixteenths d = chromaOf(row + (2 * std::size_t{group} + 1) * pixelBytes);
                spread += spreadOfFour(a.cb, b.cb, c.cb, d.cb) + spreadOfFour(a.cr, b.cr, c.cr, d.cr);
            }
        }
        // spread is 4 × the squared distances in 1/256 units; per pixel, over 4 pixels a group.
        const std::uint64_t groups = std::uint64_t{groupsAcross} * ((pairs + everyPair - 1) / everyPair);
        detail.lossPer256 = spread / (16 * groups);
        return {};
    } catch (const std::exception&) {  // EOutOfMemory from the reader, or bad_alloc
        return {Failure::Kind::OutOfMemory, 0};
    }
}

namespace {

// The step at which `quality` quantises the chroma's fine detail: the entry 99 that the standard's chroma
// table has for most of its higher frequencies, scaled for the quality by the library (baseline).
std::uint64_t fineChromaStep(std::uint8_t quality) noexcept
{
    const auto percent = static_cast<std::uint64_t>(jpeg_quality_scaling(quality));
    return std::clamp<std::uint64_t>((99 * percent + 50) / 100, 1, 255);
}

}  // namespace

bool chromaAtFullResolution(const ChromaDetail& detail, std::uint8_t quality) noexcept
{
    // Measured (bench/rate-distortion.sh, TABLE=sampling): photographs lose 0.5 to 12 by 2x2, and keep
    // fewer bytes at equal quality with it below the top qualities; text, line art, saturated edges and
    // colour noise lose 120 to 4500, and are smaller at 1x1 once the step is 40 or finer (quality 80 up),
    // larger below, where quantisation blurs their colour anyway; but a loss beyond half the step's
    // square is more than quantisation loses (saturated edges from quality 52, photographs at 98 to 100).
    constexpr std::uint64_t beyondPhotographs = 32 * 256;
    constexpr std::uint64_t stepKeepingColourDetail = 40;
    const std::uint64_t step = fineChromaStep(quality);
    return 2 * detail.lossPer256 > step * step * 256 ||
           (detail.lossPer256 > beyondPhotographs && step <= stepKeepingColourDetail);
}

Failure chooseSampling(const ScanlineSource& picture, JpegSettings& settings) noexcept
{
    if (!settings.chooseSampling)
        return {};
    settings.chooseSampling = false;
    settings.lumaSamplingH = 2;
    settings.lumaSamplingV = 2;
    if (settings.grayscale)
        return {};
    ChromaDetail detail;
    if (const Failure status = measureChromaDetail(picture, detail))
        return status;
    if (chromaAtFullResolution(detail, settings.quality)) {
        settings.lumaSamplingH = 1;
        settings.lumaSamplingV = 1;
    }
    return {};
}

}  // namespace quorvanel
