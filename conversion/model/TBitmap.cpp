/*
 * Ties a bitmap's layout to a shared, constant set of stored rows and passes requests for readers
 * on to those rows. A byte source given in place of rows is first wrapped in SourceRows. No
 * constructor here leaves rows_ null, which is why rowReader() uses it unchecked.
 */
#include "conversion/model/TBitmap.h"

#include <new>
#include <utility>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// Rows with no bytes at all, which read as zeros whatever the layout: shared by every bitmap without
// pixels, so that making one allocates nothing.
const std::shared_ptr<const StoredRows>& noRows()
{
    // The shape's height is 0, so any row number lies past its end and comes back empty, as a
    // success.
    static const std::shared_ptr<const StoredRows> none =
        std::make_shared<const SourceRows>(SourceRows::Shape{}, nullptr, 0, 0);
    return none;
}

std::shared_ptr<const StoredRows> rowsIn(const BitmapLayout& layout, std::shared_ptr<const ByteSource> source,
                                         std::uint64_t offset, std::uint64_t available)
{
    if (!source)
        return noRows();
    try {
        return std::make_shared<const SourceRows>(SourceRows::Shape{layout.height, layout.stride, layout.topDown},
                                                  std::move(source), offset, available);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace

TBitmap::TBitmap() : rows_(noRows())
{ }

TBitmap::TBitmap(const BitmapLayout& layout, std::shared_ptr<const StoredRows> rows)
        : layout_(layout), rows_(rows ? std::move(rows) : noRows())
{ }

TBitmap::TBitmap(const BitmapLayout& layout, std::shared_ptr<const ByteSource> source, std::uint64_t offset,
                 std::uint64_t available)
        : layout_(layout), rows_(rowsIn(layout, std::move(source), offset, available))
{ }

std::unique_ptr<StoredRowReader> TBitmap::rowReader(std::uint32_t firstRow, std::uint32_t endRow) const
{
    return rows_->reader(firstRow, endRow);
}

bool TBitmap::hasAlpha() const
{
    // A masked format goes by the width of its alpha mask, not its pixel size: 32-bit pixels
    // without one count as opaque.
    switch (layout_.format) {
    case PixelFormat::Masked16:
    case PixelFormat::Masked32:
        return layout_.alpha.bits != 0;
    case PixelFormat::Bgra64Linear:
        return layout_.linearAlpha;
    default:
        return false;
    }
}

}  // namespace quorvanel
