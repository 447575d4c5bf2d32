// What a JPEG file is asked to be: the one value that travels from the command line and the window
// through the conversion and TJPEGImage to where the JPEG library is configured. With every field at
// its default it is a colour baseline file at quality 90 (Y, Cb and Cr in one interleaved sequential
// scan), what a new TJPEGImage writes.
//
// A new setting touches: its field here; configureCompressor (conversion/jpeg/LibjpegShared.cpp), which
// hands it to the library; its option row in cli/CommandOptions.cpp; a row of the tests' table of forms
// (tests/support/Cjpeg.cpp), which holds its bytes to cjpeg's; and the four documents the option test
// holds to every option: the --help text (cli/CommandMessages.h), the manual page
// (cli/quorvanel-convert.1), the bash completion (cli/quorvanel-convert.bash-completion) and README.md.
#pragma once

#include <cstdint>

namespace quorvanel {

struct JpegSettings {
    std::uint8_t quality = 90;  // 1..100, with baseline tables forced
    bool grayscale = false;     // one grey component instead of colour
    bool progressive = false;   // the library's standard progressive script instead of one scan
    bool optimize = false;      // Huffman tables made for the picture instead of the standard ones
    // The luma's sampling factors, horizontal and vertical: 2 × 2 (chroma at half the resolution each
    // way), 2 × 1 or 1 × 1 (chroma at full resolution). The chroma's factors are 1 × 1. A grey file has
    // one component, sampled 1 × 1 whatever these say.
    std::uint8_t lumaSamplingH = 2;
    std::uint8_t lumaSamplingV = 2;
    // The sampling chosen for the picture instead, 2 × 2 or 1 × 1, from a measurement of its colour
    // detail made in a pass over its rows before it is encoded (SamplingChoice.h); the two factors
    // above are then replaced.
    bool chooseSampling = false;
    bool keepDensity = false;  // the bitmap's pixels per metre as the JFIF density (dots per centimetre)
    // With `optimize`: each block's values chosen for rate and distortion together (TrellisQuantiser.h)
    // instead of rounded. Needs the stripe encoder; without it, the values are rounded.
    bool smallest = false;
    // A JPEG source's EXIF (upright, without its thumbnail), XMP and comments written after the JFIF
    // marker. Off, as the window writes: the command line turns it on unless told to strip them.
    bool carryMetadata = false;

    // Facts that follow from the fields, said once here.
    // A baseline file with tables made for the picture: its symbols are counted before they are coded.
    bool optimizedBaseline() const noexcept { return optimize && !progressive; }
    // Symbols counted in a pass over the rows before the pass that codes them: tables made for a
    // baseline file, or the trellis's choices (before a progressive file too). Needs the stripe encoder.
    bool countsBeforeCoding() const noexcept { return optimizedBaseline() || smallest; }
    // A pass over the rows before the encoder's own, to choose the chroma's sampling; none for a grey file.
    bool measuresBeforeCoding() const noexcept { return chooseSampling && !grayscale; }
    // An MCU of a grey scan is one 8 × 8 block; a colour one is as many luma blocks wide and high as the
    // luma's sampling factors (Cb and Cr are sampled 1 × 1), and holds one block of each chroma.
    std::uint32_t mcuWidth() const noexcept { return grayscale ? 8 : 8 * std::uint32_t{lumaSamplingH}; }
    std::uint32_t mcuHeight() const noexcept { return grayscale ? 8 : 8 * std::uint32_t{lumaSamplingV}; }
    std::uint32_t blocksPerMcu() const noexcept
    {
        return grayscale ? 1 : std::uint32_t{lumaSamplingH} * lumaSamplingV + 2;
    }
};

}  // namespace quorvanel
