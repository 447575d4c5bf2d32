// What the encoder reads a picture through: its size, the byte layout of its rows, and readers that hand
// out rows from the top down. Several readers may work at once, each on its own thread and over its own
// band of rows, so that one picture can be encoded on several cores; a reader keeps whatever scratch
// space it needs to itself.
#pragma once

#include <cstdint>
#include <memory>

namespace quorvanel {

enum class ScanlineLayout : std::uint8_t {
    Bgr,   // 3 bytes a pixel: blue, green, red
    Bgrx,  // 4 bytes a pixel: blue, green, red, unused
};

class ScanlineReader {
public:
    virtual ~ScanlineReader() = default;
    // Row `rowFromTop`; the reader's rows are asked for in order, each once. The bytes stay valid until
    // the next call.
    [[nodiscard]] virtual const std::uint8_t* row(std::uint32_t rowFromTop) noexcept = 0;
};

class ScanlineSource {
public:
    virtual ~ScanlineSource() = default;
    [[nodiscard]] virtual std::uint32_t width() const noexcept = 0;
    [[nodiscard]] virtual std::uint32_t height() const noexcept = 0;
    [[nodiscard]] virtual ScanlineLayout layout() const noexcept = 0;
    // A reader of rows `firstRow` up to (not including) `endRow`. Safe to call from any thread.
    // Throws EOutOfMemory.
    [[nodiscard]] virtual std::unique_ptr<ScanlineReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const = 0;
};

}  // namespace quorvanel
