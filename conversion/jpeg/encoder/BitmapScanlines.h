// Feeds a TBitmap's rows to the encoder, each reader through a row reader of the bitmap's own (which
// reads them from the file in chunks). 24-bit rows, and 32-bit rows whose masks are the plain 8-8-8
// ones, go to the library as they are stored unless their colours need converting or their alpha
// flattening; every other form is widened a row at a time into a scratch row that each reader keeps to
// itself. No copy of the whole picture is made. Each row read is counted in a conversion's progress, and
// once a stop is asked for there the readers hand out no more rows.
#pragma once

#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel {

class BitmapScanlines final : public ScanlineSource {
public:
    explicit BitmapScanlines(const TBitmap& bitmap, ConversionProgress* progress = nullptr);

    [[nodiscard]] std::uint32_t width() const noexcept override { return bitmap_.Width(); }
    [[nodiscard]] std::uint32_t height() const noexcept override { return bitmap_.Height(); }
    [[nodiscard]] ScanlineLayout layout() const noexcept override { return layout_; }
    [[nodiscard]] bool sequential() const noexcept override;
    [[nodiscard]] PixelsPerMetre pixelsPerMetre() const noexcept override
    {
        return {bitmap_.layout().xPelsPerMeter, bitmap_.layout().yPelsPerMeter};
    }
    [[nodiscard]] const CarriedMetadata* carriedMetadata() const noexcept override
    {
        return bitmap_.carriedMetadata().get();
    }
    [[nodiscard]] bool stopRequested() const noexcept override { return progress_ && progress_->stopRequested(); }
    // Throws EOutOfMemory when the scratch row cannot be had.
    [[nodiscard]] std::unique_ptr<ScanlineReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override;

private:
    const TBitmap& bitmap_;
    ConversionProgress* progress_;
    ScanlineLayout layout_ = ScanlineLayout::Bgr;
    bool storedAsFed_ = false;  // rows can be handed over as stored
    std::size_t rowBytes_ = 0;  // bytes of one row as fed
};

}  // namespace quorvanel
