#include "ui/BitmapImage.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/bmp/RowExpander.h"

namespace quorvanel {

namespace {

// The displayed size: the bitmap's own, or scaled down to fit `limit` with its aspect ratio kept
// and no side below one pixel.
QSize displayedSize(const TBitmap& bitmap, QSize limit)
{
    const double scale = std::min({1.0, double(limit.width()) / bitmap.Width(),
                                   double(limit.height()) / bitmap.Height()});
    return {std::max(1, int(bitmap.Width() * scale)), std::max(1, int(bitmap.Height() * scale))};
}

}  // namespace

QImage bitmapImage(const TBitmap& bitmap, QSize limit)
{
    if (bitmap.Empty())
        return {};
    const QSize size = displayedSize(bitmap, limit);
    QImage image(size, QImage::Format_BGR888);
    if (image.isNull())
        return {};

    const std::uint32_t width = bitmap.Width();
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    const bool sampled = size.width() != int(width);
    // One reader for every row, from the top: a JPEG source's rows are decoded in that order.
    const auto rows = bitmap.rowReader();
    std::span<const std::uint8_t> stored;
    for (int y = 0; y < size.height(); ++y) {
        const auto sourceRow = std::uint32_t(std::uint64_t(y) * bitmap.Height() / std::uint64_t(size.height()));
        auto* line = image.scanLine(y);
        if (!rows->row(sourceRow, stored))
            throwFailure(rows->failure());
        if (!sampled) {
            expandRowToBgr(bitmap, stored, std::span(line, row.size()));
            continue;
        }
        expandRowToBgr(bitmap, stored, row);
        for (int x = 0; x < size.width(); ++x) {
            const auto sourceColumn = std::size_t(std::uint64_t(x) * width / std::uint64_t(size.width()));
            std::copy_n(row.begin() + std::ptrdiff_t(sourceColumn * 3), 3, line + x * 3);
        }
    }
    return image;
}

}  // namespace quorvanel
