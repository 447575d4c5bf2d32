// Writes PNG streams for fixtures, and reads a PNG file into 8-bit RGB so tests can compare pictures pixel by pixel.
// Palette and grey pictures are expanded, 16-bit samples keep their high byte, and alpha is dropped rather than blended
// with any background. No gamma or colour-space conversion is applied: the stored samples are what is compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvanel {

struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // width × 3 bytes a row, top row first
};

// Throws std::runtime_error when the file cannot be opened or libpng cannot read it.
[[nodiscard]] PngImage readPng(const std::string& path);

// An 8-bit PNG stream of `pixels` (top row first; red, green, blue and, with `alpha`, straight alpha).
[[nodiscard]] std::vector<std::uint8_t> encodePng(std::uint32_t width, std::uint32_t height, bool alpha,
                                                  const std::vector<std::uint8_t>& pixels);

}  // namespace quorvanel
