#include "conversion/jpeg/encoder/BitmapScanlines.h"

#include <algorithm>
#include <new>
#include <vector>

#include "conversion/bmp/RowExpander.h"
#include "conversion/jpeg/encoder/LibjpegEncoder.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

bool isPlainBgrx(const BitmapLayout& layout)
{
    return layout.format == PixelFormat::Masked32 && layout.red.mask == 0x00FF0000u &&
           layout.green.mask == 0x0000FF00u && layout.blue.mask == 0x000000FFu;
}

class BitmapRowReader final : public ScanlineReader {
public:
    BitmapRowReader(const TBitmap& bitmap, std::uint32_t firstRow, std::uint32_t endRow, bool storedAsFed,
                    std::size_t rowBytes, ConversionProgress* progress)
            : bitmap_(bitmap), stored_(bitmap.rowReader(firstRow, endRow)), storedAsFed_(storedAsFed),
              rowBytes_(rowBytes), progress_(progress)
    {
        try {
            scratch_.resize(rowBytes_);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }

    const std::uint8_t* row(std::uint32_t rowFromTop) noexcept override
    {
        if (progress_) {
            // No row is a failure to the library, which then stops between rows; whoever asked for the
            // stop tells it apart from a real failure.
            if (progress_->stopRequested())
                return nullptr;
            progress_->countRows();
        }
        std::span<const std::uint8_t> stored;
        if (!stored_->row(rowFromTop, stored))
            return nullptr;
        if (!storedAsFed_) {
            // Cannot throw: the library refuses a picture wider than the scratch row before asking for rows.
            expandRowToBgr(bitmap_, stored, scratch_);
            return scratch_.data();
        }
        if (stored.size() >= rowBytes_)
            return stored.data();
        // The file ended inside this row: what is missing reads as zeros.
        std::copy(stored.begin(), stored.end(), scratch_.begin());
        std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(stored.size()), scratch_.end(), std::uint8_t{0});
        return scratch_.data();
    }

    Failure failure() const noexcept override { return stored_->failure(); }

private:
    const TBitmap& bitmap_;
    std::unique_ptr<StoredRowReader> stored_;
    bool storedAsFed_;
    std::size_t rowBytes_;
    ConversionProgress* progress_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace

BitmapScanlines::BitmapScanlines(const TBitmap& bitmap, ConversionProgress* progress)
        : bitmap_(bitmap), progress_(progress)
{
    const BitmapLayout& stored = bitmap.layout();
    const bool colourAsStored = !bitmap.hasAlpha() && !bitmap.colourTransform();
    if (colourAsStored && (stored.format == PixelFormat::Bgr24 || isPlainBgrx(stored))) {
        storedAsFed_ = true;
        layout_ = stored.format == PixelFormat::Bgr24 ? ScanlineLayout::Bgr : ScanlineLayout::Bgrx;
    }
    // A picture wider than the library takes is refused by it before any row is asked for.
    const std::size_t pixels = std::min(bitmap.Width(), jpegMaxDimension());
    rowBytes_ = pixels * (layout_ == ScanlineLayout::Bgrx ? 4 : 3);
}

bool BitmapScanlines::sequential() const noexcept
{
    return bitmap_.rowsSequential();
}

std::unique_ptr<ScanlineReader> BitmapScanlines::reader(std::uint32_t firstRow, std::uint32_t endRow) const
{
    try {
        return std::make_unique<BitmapRowReader>(bitmap_, firstRow, endRow, storedAsFed_, rowBytes_, progress_);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
