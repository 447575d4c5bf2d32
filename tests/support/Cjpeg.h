// The reference the encoder is held to: the installed cjpeg, fed the same pixels as a plain 24-bit
// bottom-up BMP with no resolution, at the settings the converter uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/Conversion.h"

namespace quorvanel::test {

// Writes `rgb` (width × height × 3, top row first, red first) as a 24-bit bottom-up BMP with a
// 40-byte header and zero pixels per metre.
void writePlainBmp24(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& rgb);

// Runs `cjpeg -dct float -baseline -quality Q` on a file, with -grayscale and -progressive when `form`
// asks for them, and returns what it wrote.
[[nodiscard]] std::vector<std::uint8_t> cjpegBytes(const std::string& bmpPath, int quality, JpegForm form = {});

// The forms a file can take besides colour baseline, named for test output.
struct NamedJpegForm {
    const char* name;
    JpegForm form;
};
inline constexpr NamedJpegForm otherJpegForms[] = {
    {"grey", {.grayscale = true}},
    {"progressive", {.progressive = true}},
    {"grey progressive", {.grayscale = true, .progressive = true}},
};

// Runs cjpeg with `options` on a file and returns what it wrote: JPEG sources of every kind.
[[nodiscard]] std::vector<std::uint8_t> cjpegBytesWith(const std::string& bmpPath, const std::vector<std::string>& options);

// Runs djpeg on a JPEG file and writes the decoded picture as a 24-bit BMP.
void djpegToBmp(const std::string& jpegPath, const std::string& bmpPath);

}  // namespace quorvanel::test
