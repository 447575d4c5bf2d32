#include "cli/TargetSize.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "conversion/model/ByteSource.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/Failure.h"

namespace quorvanel {

TBitmap decodedOnce(const TBitmap& picture, ConversionProgress* progress)
{
    if (picture.Empty() || !picture.rowsSequential())
        return picture;
    BitmapLayout layout = picture.layout();
    if (layout.stride > std::numeric_limits<std::size_t>::max() / layout.height)
        throw EOutOfMemory();
    ByteBuffer rows = ByteBuffer::uninitialised(layout.stride * layout.height);
    if (progress)
        progress->expectRows(layout.height);
    {
        const std::unique_ptr<StoredRowReader> reader = picture.rowReader();
        for (std::uint32_t row = 0; row < layout.height; ++row) {
            throwIfStopped(progress);
            std::span<const std::uint8_t> stored;
            if (!reader->row(row, stored))
                throwFailure(reader->failure());
            const std::span<std::uint8_t> into = rows.span().subspan(row * layout.stride, layout.stride);
            std::ranges::copy(stored, into.begin());
            std::fill(into.begin() + static_cast<std::ptrdiff_t>(stored.size()), into.end(), std::uint8_t{0});
            if (progress)
                progress->countRows();
        }
    }  // the decoder goes before the encodings start
    layout.topDown = true;
    const std::size_t size = rows.size();
    TBitmap decoded(layout, std::make_shared<const MemorySource>(std::move(rows)), 0, size);
    decoded.setBackground(picture.background());
    decoded.setColourTransform(picture.colourTransform());
    return decoded;
}

namespace {

// The sizes of the encodings made so far, and the one that fits at the highest quality among them.
class QualitySearch {
public:
    QualitySearch(TBitmap picture, OutputSettings output, RunSettings run, std::uint64_t target)
            : picture_(std::move(picture)), output_(std::move(output)), run_(run), target_(target)
    { }

    // Whether the JPEG at `quality` fits; encodes it unless that was done.
    bool fits(int quality)
    {
        std::optional<std::uint64_t>& size = sizes_[static_cast<std::size_t>(quality)];
        if (!size) {
            output_.jpeg.quality = static_cast<std::uint8_t>(quality);
            TJPEGImage jpeg = encoderForBitmap(picture_, output_, run_);
            jpeg.Compress();
            size = jpeg.encodedData().size();
            if (*size <= target_ && quality > fittingQuality_) {
                fitting_ = std::move(jpeg);
                fittingQuality_ = quality;
            }
        }
        return *size <= target_;
    }

    [[nodiscard]] int fittingQuality() const { return fittingQuality_; }

    [[nodiscard]] FittingJpeg result()
    {
        if (fitting_)
            return {.jpeg = std::move(fitting_), .sizeAtLowest = 0};
        (void)fits(1);
        return {.jpeg = std::nullopt, .sizeAtLowest = *sizes_[1]};
    }

    [[nodiscard]] std::uint64_t pixels() const { return std::uint64_t{picture_.Width()} * picture_.Height(); }

private:
    TBitmap picture_;
    OutputSettings output_;
    RunSettings run_;
    std::uint64_t target_;
    std::array<std::optional<std::uint64_t>, 101> sizes_{};  // by quality
    std::optional<TJPEGImage> fitting_;
    int fittingQuality_ = 0;
};

}  // namespace

FittingJpeg highestQualityWithin(TBitmap picture, OutputSettings output, const RunSettings& run, std::uint64_t target)
{
    QualitySearch search(decodedOnce(picture, run.progress), std::move(output), run, target);
    picture = TBitmap();  // the decoder's rows, read, are let go
    // Bisection, as if the size grew with the quality: `low` fits (0 stands for none), `high` does not.
    int low = 0;
    int high = 101;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (search.fits(middle))
            low = middle;
        else
            high = middle;
    }
    // Then the qualities above, highest first: the first that fits is the answer.
    const int highestChecked =
        search.pixels() <= everyQualityCheckedUpTo ? 100 : std::min(100, low + qualitiesCheckedAbove);
    for (int quality = highestChecked; quality > low + 1; --quality)
        if (search.fits(quality))
            break;
    return search.result();
}

}  // namespace quorvanel
