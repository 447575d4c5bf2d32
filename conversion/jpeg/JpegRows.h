// The rows of a JPEG source, decoded from its file as they are asked for (JpegDecoder) instead of into
// a raster: the bitmap of a JPEG source holds only its file. The rows come out from the top, so a reader
// asked for a row above its last starts decoding again from the top, and readers are best used one at
// a time (sequential()).
#pragma once

#include <cstdint>
#include <memory>

#include "conversion/model/ByteSource.h"
#include "conversion/model/StoredRows.h"

namespace quorvanel {

class JpegRows final : public StoredRows {
public:
    // Reads the file's header for the picture's size. Throws EJPEG for a file the library refuses (or a
    // picture that claims far more pixels than its file holds), EReadError for one that ends early, and
    // EOutOfMemory. Damage in the scans, and a colour space the library cannot make blue-green-red of,
    // are found when the rows are read.
    explicit JpegRows(std::shared_ptr<const ByteSource> file);

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }

    // Rows of width × 3 bytes, blue first.
    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override;
    [[nodiscard]] bool sequential() const noexcept override { return true; }

    [[nodiscard]] const ByteSource& file() const { return *file_; }

private:
    std::shared_ptr<const ByteSource> file_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace quorvanel
