// The reference the encoder is held to: the installed cjpeg, fed the same pixels as a plain 24-bit
// bottom-up BMP with no resolution, at the settings the converter uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/JpegSettings.h"

namespace quorvanel::test {

// Writes `rgb` (width × height × 3, top row first, red first) as a 24-bit bottom-up BMP with a
// 40-byte header and zero pixels per metre, or the resolution given.
void writePlainBmp24(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& rgb, std::uint32_t xPelsPerMeter = 0,
                     std::uint32_t yPelsPerMeter = 0);

// A form a file can take, named for test output: the settings that ask for it (quality aside, which
// each test sets), and the options that ask quorvanel-convert and cjpeg for it.
struct NamedJpegForm {
    std::string name;
    JpegSettings settings;
    std::vector<std::string> commandOptions;
    std::vector<std::string> cjpegOptions;

    // The settings at `quality`.
    [[nodiscard]] JpegSettings at(int quality) const;
};

// Colour baseline: every setting at its default.
[[nodiscard]] const NamedJpegForm& baselineForm();

// The forms a file can take besides colour baseline: one row for each setting, and rows that combine
// them. A new setting of the JPEG file is a row here.
[[nodiscard]] const std::vector<NamedJpegForm>& otherJpegForms();

// The row of otherJpegForms() with this name.
[[nodiscard]] const NamedJpegForm& otherJpegForm(std::string_view name);

// Runs `cjpeg -dct float -baseline -quality Q` on a file, with the options of `form`, and returns what
// it wrote.
[[nodiscard]] std::vector<std::uint8_t> cjpegBytes(const std::string& bmpPath, int quality,
                                                   const NamedJpegForm& form = baselineForm());

// Runs cjpeg with `options` on a file and returns what it wrote: JPEG sources of every kind.
[[nodiscard]] std::vector<std::uint8_t> cjpegBytesWith(const std::string& bmpPath,
                                                       const std::vector<std::string>& options);

// Runs djpeg on a JPEG file and writes the decoded picture as a 24-bit BMP.
void djpegToBmp(const std::string& jpegPath, const std::string& bmpPath);

// Runs djpeg on a JPEG file: what it writes on its standard error, and its exit status when that is not
// 0; nothing for a file it reads without a word.
[[nodiscard]] std::string djpegComplaints(const std::string& jpegPath);

}  // namespace quorvanel::test
