// The rows of a JPEG source shown upside down (its EXIF orientation turns it half a turn, or exchanges
// top and bottom) without holding the picture: a JPEG decodes from the top only, so the shown rows are
// had a band at a time from the bottom, each band by decoding the file again from the top as far as the
// band's last row. Memory stays a band's (32 MiB); the file is decoded about height / band rows
// times over, half of it on average each time. A stream, which cannot be read again, is decoded whole
// instead (TurnedPicture.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/jpeg/decoder/JpegFileRows.h"
#include "conversion/jpeg/decoder/Orientation.h"

namespace quorvanel {

class UpsideDownRows final : public JpegFileRows {
public:
    static constexpr std::size_t defaultBandBytes = std::size_t{32} << 20;

    // Goes on from `opened`, a decoder of `file` that has read its header. `orientation` is UpsideDown
    // (rows also mirrored) or MirroredUpsideDown. Each reader holds as many rows as fit in `bandBytes`
    // (one at least).
    UpsideDownRows(std::shared_ptr<const ByteSource> file, std::unique_ptr<JpegDecoder> opened, Orientation orientation,
                   std::size_t bandBytes = defaultBandBytes);

    // Rows of width × 3 bytes, blue first, from the top of the picture as shown.
    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t firstRow, std::uint32_t endRow) const override;

    [[nodiscard]] std::size_t bandBytes() const { return bandBytes_; }

private:
    std::size_t bandBytes_;
};

}  // namespace quorvanel
