// The numbers of TIFF data (what an EXIF segment holds after "Exif\0\0"), read in the byte order its
// header names: the one reader that both the orientation's reading and the EXIF's rewriting use. It
// holds a view of the bytes and checks nothing when it reads: callers ask holds() first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvanel {

class TiffNumbers {
public:
    // The TIFF header: the byte order ("II" or "MM"), 42, and the first directory's offset.
    static constexpr std::uint64_t headerSize = 8;

    explicit TiffNumbers(std::span<const std::uint8_t> data, bool littleEndian = false)
            : data_(data), littleEndian_(littleEndian)
    { }

    // Whether the data opens with a TIFF header; takes its byte order.
    [[nodiscard]] bool start()
    {
        if (data_.size() < headerSize)
            return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            littleEndian_ = true;
        else if (data_[0] != 'M' || data_[1] != 'M')
            return false;
        return read16(2) == 42;
    }
    [[nodiscard]] bool littleEndian() const { return littleEndian_; }
    [[nodiscard]] bool holds(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= data_.size() && size <= data_.size() - offset;
    }
    [[nodiscard]] std::uint32_t read16(std::uint64_t offset) const
    {
        const std::uint32_t a = data_[static_cast<std::size_t>(offset)];
        const std::uint32_t b = data_[static_cast<std::size_t>(offset) + 1];
        return littleEndian_ ? (b << 8 | a) : (a << 8 | b);
    }
    [[nodiscard]] std::uint32_t read32(std::uint64_t offset) const
    {
        const std::uint32_t a = read16(offset);
        const std::uint32_t b = read16(offset + 2);
        return littleEndian_ ? (b << 16 | a) : (a << 16 | b);
    }

private:
    std::span<const std::uint8_t> data_;
    bool littleEndian_ = false;
};

}  // namespace quorvanel
