// The one way the BMP reader takes bytes from a file: little-endian values read front to back from a
// span, each read checked against the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/Exceptions.h"

namespace quorvanel {

// Reads little-endian values from a span, front to back. Every read is checked against the end: running
// out of bytes throws EReadError, the file's own way of saying it ended too soon.
class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] std::size_t position() const { return position_; }

    // The bytes not read yet.
    [[nodiscard]] std::span<const std::uint8_t> remaining() const { return bytes_.subspan(position_); }

    std::uint8_t u8() { return take(1)[0]; }

    std::uint16_t u16()
    {
        const auto b = take(2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }

    std::uint32_t u32()
    {
        const auto b = take(4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }

    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    void skip(std::uint64_t count) { (void)take(count); }

    // A reader over the next `count` bytes, which this reader steps past.
    LittleEndianReader slice(std::uint64_t count) { return LittleEndianReader(take(count)); }

private:
    std::span<const std::uint8_t> take(std::uint64_t count)
    {
        if (count > bytes_.size() - position_)
            throw EReadError();
        const auto taken = bytes_.subspan(position_, static_cast<std::size_t>(count));
        position_ += static_cast<std::size_t>(count);
        return taken;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace quorvanel
