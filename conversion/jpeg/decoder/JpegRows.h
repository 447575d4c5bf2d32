// The rows of a JPEG source, decoded from its file as they are asked for (JpegDecoder) instead of into
// a raster: the bitmap of a JPEG source holds only its file. The rows come out from the top, so a reader
// asked for a row above its last starts decoding again from the top, and readers are best used one at
// a time (sequential()). The first reader goes on with the decoder that read the header, so a stream,
// which cannot be read again, is read once. Each row may be mirrored on its way out (a picture whose
// EXIF orientation exchanges left and right).
#pragma once

#include <cstdint>
#include <memory>

#include "conversion/jpeg/decoder/JpegFileRows.h"

namespace quorvanel {

class JpegRows final : public JpegFileRows {
public:
    // Goes on from `opened`, a decoder of `file` that has read its header (the picture's size). Damage in
    // the scans, and a colour space the library cannot make blue-green-red of, are found when the rows
    // are read.
    using JpegFileRows::JpegFileRows;

    // Rows of width × 3 bytes, blue first.
    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override;
};

}  // namespace quorvanel
