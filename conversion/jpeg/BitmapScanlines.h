// Feeds a TBitmap's rows to the encoder. 24-bit rows, and 32-bit rows whose masks are the plain
// 8-8-8 ones, go to the library as they are stored; every other form is widened a row at a time into
// one scratch row. No copy of the whole picture is made.
#pragma once

#include <vector>

#include "conversion/jpeg/LibjpegBridge.h"
#include "conversion/TBitmap.h"

namespace quorvanel {

class BitmapScanlines final : public ScanlineSource {
public:
    // Throws EOutOfMemory when the scratch row cannot be had.
    explicit BitmapScanlines(const TBitmap& bitmap);

    [[nodiscard]] std::uint32_t width() const noexcept override { return bitmap_.Width(); }
    [[nodiscard]] std::uint32_t height() const noexcept override { return bitmap_.Height(); }
    [[nodiscard]] ScanlineLayout layout() const noexcept override { return layout_; }
    [[nodiscard]] const std::uint8_t* row(std::uint32_t rowFromTop) noexcept override;

private:
    const TBitmap& bitmap_;
    ScanlineLayout layout_ = ScanlineLayout::Bgr;
    bool storedAsFed_ = false;  // rows can be handed over as stored
    std::size_t rowBytes_ = 0;  // bytes of one row as fed
    std::vector<std::uint8_t> scratch_;
};

}  // namespace quorvanel
