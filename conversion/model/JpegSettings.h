// What a JPEG file is asked to be: the one value that travels from the command line and the window
// through the conversion and TJPEGImage to where the JPEG library is configured. With every field at
// its default it is a colour baseline file at quality 90 (Y, Cb and Cr in one interleaved sequential
// scan), what a new TJPEGImage writes.
//
// A new setting is one field here, one line where the compressor is configured
// (configureCompressor), one option of quorvanel-convert and one row of the tests' table of forms.
#pragma once

#include <cstdint>

namespace quorvanel {

struct JpegSettings {
    std::uint8_t quality = 90;  // 1..100, with baseline tables forced
    bool grayscale = false;     // one grey component instead of colour
    bool progressive = false;   // the library's standard progressive script instead of one scan
};

}  // namespace quorvanel
