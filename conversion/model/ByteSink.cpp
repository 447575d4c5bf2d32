/*
 * Output grows at the end of one buffer: reserve finds or makes room past used_, commit moves
 * used_ forward, and take trims the buffer to used_ before giving it away.
 */
#include "conversion/model/ByteSink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quorvanel {

bool ByteSink::write(std::span<const std::uint8_t> bytes) noexcept
{
    const std::span<std::uint8_t> room = reserve(bytes.size());
    if (room.size() < bytes.size())
        return false;
    if (!bytes.empty())
        std::memcpy(room.data(), bytes.data(), bytes.size());
    commit(bytes.size());
    return true;
}

std::span<std::uint8_t> MemorySink::reserve(std::size_t size) noexcept
{
    // Checked first because used_ + size below would otherwise wrap to a small number and pass as
    // fitting.
    if (size > SIZE_MAX - used_)
        return {};
    const std::size_t needed = used_ + size;
    if (needed > bytes_.size()) {
        // With a guess of 1000 the first buffer is 4096 bytes; needing 10000 then doubles that to
        // 8192 and 16384.
        std::size_t grown = std::max(bytes_.empty() ? sizeGuess_ : bytes_.size(), std::size_t{4096});
        while (grown < needed)
            grown = grown > SIZE_MAX / 2 ? SIZE_MAX : grown * 2;
        if (bytes_.data() == nullptr) {
            bytes_ = ByteBuffer::tryUninitialised(grown, ByteBuffer::Pages::Small);
            if (bytes_.data() == nullptr)
                return {};
        } else if (!bytes_.tryResize(grown)) {
            return {};
        }
    }
    return {bytes_.data() + used_, bytes_.size() - used_};
}

ByteBuffer MemorySink::take() noexcept
{
    if (bytes_.data() != nullptr)
        (void)bytes_.tryResize(used_);  // shrinks
    used_ = 0;
    return std::move(bytes_);
}

}  // namespace quorvanel
