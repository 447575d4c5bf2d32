#include "conversion/ByteSource.h"

#include <cstring>

namespace quorvanel {

bool MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept
{
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset)
        return false;
    if (!into.empty())
        std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return true;
}

}  // namespace quorvanel
