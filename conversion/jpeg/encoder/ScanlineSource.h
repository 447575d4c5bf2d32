// What the encoder reads a picture through: its size, the byte layout of its rows, and readers that hand
// out rows from the top down. Several readers may work at once, each on its own thread and over its own
// band of rows, so that one picture can be encoded on several cores; a reader keeps whatever scratch
// space it needs to itself. A reader that cannot have a row (a file that shrank) says so with a null
// row and its failure(), never by throwing: it is called between calls into the JPEG library.
#pragma once

#include <cstdint>
#include <memory>

#include "conversion/model/CarriedMetadata.h"
#include "conversion/model/StoredRows.h"

namespace quorvanel {

enum class ScanlineLayout : std::uint8_t {
    Bgr,   // 3 bytes a pixel: blue, green, red
    Bgrx,  // 4 bytes a pixel: blue, green, red, unused
};

class ScanlineReader {
public:
    virtual ~ScanlineReader() = default;
    // Row `rowFromTop`; the reader's rows are asked for in order, each once. The bytes stay valid until
    // the next call. Null when the row cannot be had; failure() then says why.
    [[nodiscard]] virtual const std::uint8_t* row(std::uint32_t rowFromTop) noexcept = 0;
    [[nodiscard]] virtual Failure failure() const noexcept { return {}; }
};

// A picture's resolution as a BMP header gives it; 0 where not given.
struct PixelsPerMetre {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

class ScanlineSource {
public:
    virtual ~ScanlineSource() = default;
    [[nodiscard]] virtual std::uint32_t width() const noexcept = 0;
    [[nodiscard]] virtual std::uint32_t height() const noexcept = 0;
    [[nodiscard]] virtual ScanlineLayout layout() const noexcept = 0;
    // True when readers should be used one at a time from the top: the rows come from a decoder that
    // runs from the top, so a reader that starts lower costs all the rows above it.
    [[nodiscard]] virtual bool sequential() const noexcept { return false; }
    // The resolution the picture's file gives, if any.
    [[nodiscard]] virtual PixelsPerMetre pixelsPerMetre() const noexcept { return {}; }
    // What the picture's file says beyond the pixels that the JPEG keeps, if anything.
    [[nodiscard]] virtual const CarriedMetadata* carriedMetadata() const noexcept { return nullptr; }
    // Whether the conversion the picture is read for was asked to stop. Readers see it between rows; the
    // encoder looks too where it reads no row, in the passes it makes over the coefficients it stored (a
    // progressive file's scans, tables made for the picture by the library). Safe to call from any thread.
    [[nodiscard]] virtual bool stopRequested() const noexcept { return false; }
    // A reader of rows `firstRow` up to (not including) `endRow`. Safe to call from any thread.
    // Throws EOutOfMemory.
    [[nodiscard]] virtual std::unique_ptr<ScanlineReader> reader(std::uint32_t firstRow,
                                                                 std::uint32_t endRow) const = 0;
};

}  // namespace quorvanel
