// The one place that talks to the JPEG library. Its functions never throw and never let a C++
// exception near the library's C frames: they report a status, and the caller turns it into an
// exception once the library's objects are gone.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/ByteBuffer.h"

namespace quorvanel {

// Largest width or height the library encodes.
[[nodiscard]] std::uint32_t jpegMaxDimension();

enum class ScanlineLayout : std::uint8_t {
    Bgr,   // 3 bytes a pixel: blue, green, red
    Bgrx,  // 4 bytes a pixel: blue, green, red, unused
};

// Hands the encoder the picture's rows, from the top row down.
class ScanlineSource {
public:
    virtual ~ScanlineSource() = default;
    [[nodiscard]] virtual std::uint32_t width() const noexcept = 0;
    [[nodiscard]] virtual std::uint32_t height() const noexcept = 0;
    [[nodiscard]] virtual ScanlineLayout layout() const noexcept = 0;
    // Row `rowFromTop`; the bytes stay valid until the next call.
    [[nodiscard]] virtual const std::uint8_t* row(std::uint32_t rowFromTop) noexcept = 0;
};

struct CodecStatus {
    enum class Kind : std::uint8_t { Ok, LibraryError, OutputCannotGrow, OutOfMemory, DataEndsEarly };
    Kind kind = Kind::Ok;
    int messageCode = 0;  // the library's message code, for LibraryError
};

// Encodes a baseline JFIF file: library defaults, floating-point DCT, `quality` with baseline tables
// forced, all tables written. `out` becomes the file's bytes.
[[nodiscard]] CodecStatus encodeJpeg(ScanlineSource& rows, int quality, ByteBuffer& out) noexcept;

struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteBuffer bgr;  // rows top-down, width × 3 bytes each, blue first
};

enum class JpegWarnings : std::uint8_t {
    Tolerated,  // damage the library works round without losing pixels (stray bytes before a marker)
    AreErrors,  // any warning fails the decoding, with its message code: for checking what we wrote
};

// Decodes a JPEG file to blue-green-red. A file or scan that ends early is DataEndsEarly; with the
// warnings tolerated, as viewers do, other damage the library works round is decoded.
[[nodiscard]] CodecStatus decodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& out,
                                     JpegWarnings warnings = JpegWarnings::Tolerated) noexcept;

}  // namespace quorvanel
