// Where our code talks to the JPEG library through its public interface: one picture encoded on the
// calling thread, and decoding (jpeg/StripeSession.cpp is the other place, which reaches into the
// library's internals). Its functions never throw and never let a C++ exception near the library's C
// frames: they report a status, and the caller turns it into an exception once the library's objects
// are gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/ByteBuffer.h"
#include "conversion/ByteSink.h"
#include "conversion/jpeg/ScanlineSource.h"

namespace quorvanel {

// Largest width or height the library encodes.
[[nodiscard]] std::uint32_t jpegMaxDimension();

// What to set aside for a picture's JPEG file at first: enough for all but the busiest pictures at the
// highest qualities.
[[nodiscard]] std::size_t jpegSizeGuess(const ScanlineSource& picture);

struct CodecStatus {
    enum class Kind : std::uint8_t { Ok, LibraryError, OutputCannotGrow, OutOfMemory, DataEndsEarly };
    Kind kind = Kind::Ok;
    int messageCode = 0;  // the library's message code, for LibraryError
};

// What a JPEG file is asked to be. With both flags off it is a colour baseline file: Y, Cb and Cr in
// one interleaved sequential scan.
struct JpegSettings {
    int quality = 90;          // 1..100, with baseline tables forced
    bool grayscale = false;    // one grey component instead of colour
    bool progressive = false;  // the library's standard progressive script instead of one scan
};

// Encodes a JFIF file: library defaults, floating-point DCT, the `settings`, all tables written, on
// the calling thread. `rows` reads every row of `picture`. The file's bytes go to `out`.
[[nodiscard]] CodecStatus encodeJpeg(const ScanlineSource& picture, ScanlineReader& rows,
                                     const JpegSettings& settings, ByteSink& out) noexcept;

struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteBuffer bgr;  // rows top-down, width × 3 bytes each, blue first
};

enum class JpegWarnings : std::uint8_t {
    Tolerated,  // damage the library works round without losing pixels (stray bytes before a marker)
    AreErrors,  // any warning fails the decoding, with its message code: for checking what we wrote
};

// Decodes a JPEG file to blue-green-red; CMYK and YCCK files are taken as Adobe's inverted CMYK. A file
// or scan that ends early is DataEndsEarly; with the warnings tolerated, as viewers do, other damage the
// library works round is decoded.
[[nodiscard]] CodecStatus decodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& out,
                                     JpegWarnings warnings = JpegWarnings::Tolerated) noexcept;

}  // namespace quorvanel
