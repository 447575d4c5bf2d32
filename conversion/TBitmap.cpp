#include "conversion/TBitmap.h"

#include <algorithm>
#include <utility>

namespace quorvanel {

TBitmap::TBitmap(const BitmapLayout& layout, std::shared_ptr<const ByteBuffer> pixels, std::size_t offset,
                 std::size_t available)
    : layout_(layout), pixels_(std::move(pixels)), offset_(offset), available_(available)
{
    const std::size_t held = pixels_ ? pixels_->size() : 0;
    offset_ = std::min(offset_, held);
    available_ = std::min(available_, held - offset_);
}

std::span<const std::uint8_t> TBitmap::storedRow(std::uint32_t rowFromTop) const
{
    if (rowFromTop >= layout_.height || !pixels_)
        return {};
    const std::size_t storedIndex = layout_.topDown ? rowFromTop : layout_.height - 1 - rowFromTop;
    const std::size_t start = storedIndex * layout_.stride;  // no overflow: checked by whoever built the layout
    if (start >= available_)
        return {};
    const std::size_t length = std::min(layout_.stride, available_ - start);
    return {pixels_->data() + offset_ + start, length};
}

bool TBitmap::HasAlpha() const
{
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
