#include "ui/shared/BitmapImage.h"

#include <QScreen>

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
    const double scale =
        std::min({1.0, double(limit.width()) / bitmap.Width(), double(limit.height()) / bitmap.Height()});
    return {std::max(1, int(bitmap.Width() * scale)), std::max(1, int(bitmap.Height() * scale))};
}

}  // namespace

QSize screenImageLimit(const QScreen* screen)
{
    if (!screen)
        return bitmapImageLimit;
    return (screen->size() * screen->devicePixelRatio()).boundedTo(bitmapImageLimit);
}

QImage bitmapImage(const TBitmap& bitmap, QSize limit, const ConversionProgress* progress)
{
    if (bitmap.Empty())
        return {};
    const QSize size = displayedSize(bitmap, limit);
    QImage image(size, QImage::Format_BGR888);
    if (image.isNull())
        return {};

    // The nearest column of each displayed one: only those pixels of a row are widened, so that a row
    // far wider than the image costs no more than the image's.
    const std::uint32_t width = bitmap.Width();
    std::vector<std::uint32_t> columns(std::size_t(size.width()));
    for (std::size_t x = 0; x < columns.size(); ++x)
        columns[x] = std::uint32_t(std::uint64_t(x) * width / columns.size());
    // One reader for every row, from the top: a JPEG source's rows are decoded in that order.
    const auto rows = bitmap.rowReader();
    std::span<const std::uint8_t> stored;
    for (int y = 0; y < size.height(); ++y) {
        throwIfStopped(progress);
        const auto sourceRow = std::uint32_t(std::uint64_t(y) * bitmap.Height() / std::uint64_t(size.height()));
        if (!rows->row(sourceRow, stored))
            throwFailure(rows->failure());
        const std::span line(image.scanLine(y), columns.size() * 3);
        if (columns.size() == width)
            expandRowToBgr(bitmap, stored, line);
        else
            expandColumnsToBgr(bitmap, stored, columns, line);
    }
    return image;
}

}  // namespace quorvanel
