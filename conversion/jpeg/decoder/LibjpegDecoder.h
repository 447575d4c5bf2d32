// JPEG files decoded through the JPEG library's public interface, row by row or whole, with CMYK taken
// as Adobe's inverted CMYK (LibjpegDecoder.cpp, reading through LibjpegSource). These functions never
// throw and never let a C++ exception near the library's C frames: they report a Failure, and the
// caller throws it (throwFailure) once the library's objects are gone.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "conversion/jpeg/decoder/Orientation.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ByteSource.h"
#include "conversion/model/CarriedMetadata.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/Failure.h"

namespace quorvanel {

enum class JpegWarnings : std::uint8_t {
    Tolerated,  // damage the library works round without losing pixels (stray bytes before a marker)
    AreErrors,  // any warning fails the decoding, with its message code: for checking what we wrote
};

struct JpegDecoderState;

// A JPEG file decoded a row at a time from the top, to blue-green-red (CMYK and YCCK files taken as
// Adobe's inverted CMYK): a JPEG source is never held whole. A file or scan that ends early, or a file that cannot be
// read on (it shrank), is ReadError; other damage the library works round is decoded, unless warnings are errors. Each
// call returns a status, and once one has failed every later one returns the same. A progressive file is read whole by
// start(), into the library's coefficient buffer (up to 6 bytes a pixel): its scans must all be in before any row can
// be made.
class JpegDecoder {
public:
    // `file` must outlive the decoder.
    explicit JpegDecoder(const ByteSource& file, JpegWarnings warnings = JpegWarnings::Tolerated) noexcept;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder();

    // Reads the file up to its first scan; width() and height() are then known. A picture that claims
    // far more pixels than its file could hold is refused with the library's code for too large a picture.
    [[nodiscard]] Failure readHeader() noexcept;
    [[nodiscard]] Failure start() noexcept;
    // Decodes the next row, nextRow(), into `bgr` (width × 3 bytes).
    [[nodiscard]] Failure readRow(std::uint8_t* bgr) noexcept;
    // After the last row: reads on to the end of the image, so that a file missing its end fails.
    [[nodiscard]] Failure finish() noexcept;

    [[nodiscard]] std::uint32_t width() const noexcept;
    [[nodiscard]] std::uint32_t height() const noexcept;
    [[nodiscard]] std::uint32_t nextRow() const noexcept;
    // After readHeader: what start() will have the library hold for the whole picture, its coefficients
    // at 128 bytes a block, when the file comes in several scans (a progressive file, or components in
    // scans of their own); 0 for a file of one scan, decoded a few rows at a time.
    [[nodiscard]] std::uint64_t wholePictureBytes() const noexcept;

    // After readHeader: how the stored rows are turned to be shown (the EXIF orientation), and the
    // embedded ICC profile, empty when there is none whole. The profile throws std::bad_alloc.
    [[nodiscard]] Orientation orientation() const noexcept;
    [[nodiscard]] std::vector<std::uint8_t> iccProfile() const;
    // After readHeader: the EXIF, XMP and comments a converted file carries over (MetadataToCarry.h),
    // the EXIF's picture size that of the picture as shown; null for none. The decoder lets go of the
    // XMP and comments it read, so a second call has none. Throws std::bad_alloc.
    [[nodiscard]] std::shared_ptr<const CarriedMetadata> takeCarriedMetadata();

    enum class Step : std::uint8_t;

private:
    [[nodiscard]] Failure step(Step which, std::uint8_t* row) noexcept;

    std::unique_ptr<JpegDecoderState> state_;  // null when it could not be had
};

struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteBuffer bgr;  // rows top-down, width × 3 bytes each, blue first
};

// Decodes a JPEG file whole to blue-green-red with a JpegDecoder: a JPEG stream inside a BMP file, and
// what was written, to check it. Each row decoded is counted in `progress`; a stop asked for there ends
// decoding between rows as a failure, which the caller tells apart by asking `progress`.
[[nodiscard]] Failure decodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& out,
                                 JpegWarnings warnings = JpegWarnings::Tolerated,
                                 ConversionProgress* progress = nullptr) noexcept;

}  // namespace quorvanel
