// Rewrites the picture size a JPEG file's frame header claims, to make files that claim far more
// pixels than they hold.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvanel::test {

// `jpeg` with its first baseline or progressive frame header (FF C0 or FF C2) claiming width × height.
// Throws std::runtime_error when the file has no such header.
[[nodiscard]] std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                                     std::uint16_t height);

}  // namespace quorvanel::test
