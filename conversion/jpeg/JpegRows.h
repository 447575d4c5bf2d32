// The rows of a JPEG source, decoded from its file as they are asked for (JpegDecoder) instead of into
// a raster: the bitmap of a JPEG source holds only its file. The rows come out from the top, so a reader
// asked for a row above its last starts decoding again from the top, and readers are best used one at
// a time (sequential()). The first reader goes on with the decoder that read the header, so a stream,
// which cannot be read again, is read once. Each row may be mirrored on its way out (a picture whose
// EXIF orientation exchanges left and right).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "conversion/model/ByteSource.h"
#include "conversion/model/StoredRows.h"

namespace quorvanel {

class JpegDecoder;

class JpegRows final : public StoredRows {
public:
    // Goes on from `opened`, a decoder of `file` that has read its header (the picture's size). Damage in
    // the scans, and a colour space the library cannot make blue-green-red of, are found when the rows
    // are read.
    JpegRows(std::shared_ptr<const ByteSource> file, std::unique_ptr<JpegDecoder> opened, bool mirrored);
    ~JpegRows() override;

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }

    // Rows of width × 3 bytes, blue first.
    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override;
    [[nodiscard]] bool sequential() const noexcept override { return true; }

    [[nodiscard]] const ByteSource& file() const { return *file_; }
    [[nodiscard]] bool mirrored() const { return mirrored_; }
    // The decoder that read the header, the first time it is asked for; null after.
    [[nodiscard]] std::unique_ptr<JpegDecoder> takeOpenedDecoder() const;

private:
    std::shared_ptr<const ByteSource> file_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool mirrored_ = false;
    mutable std::mutex openedLock_;
    mutable std::unique_ptr<JpegDecoder> opened_;
};

}  // namespace quorvanel
