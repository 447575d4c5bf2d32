// The streams the encoder object writes to: an abstract byte sink and one that collects the bytes in
// memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvanel {

class TStream {
public:
    virtual ~TStream() = default;
    // Writes all of `bytes` or throws.
    virtual void WriteBuffer(std::span<const std::uint8_t> bytes) = 0;
};

class TMemoryStream final : public TStream {
public:
    void WriteBuffer(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace quorvanel
