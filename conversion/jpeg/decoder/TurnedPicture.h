// A JPEG source whose EXIF orientation makes its rows columns (a quarter turn, a transposition) is
// decoded whole, into the raster of the picture as it is shown: the row such a picture shows first is
// spread over every stored row. So is one shown upside down when it comes on a stream, which cannot be
// decoded again for each band (UpsideDownRows.h). Sources shown in their stored row order are decoded
// row by row (JpegRows).
#pragma once

#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/decoder/Orientation.h"
#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

// Decodes the rows of `decoder`, which has read its header, into `out` as `orientation` shows them
// (width and height exchanged when it makes rows columns). Counts each row decoded in `progress`; a
// stop asked for there ends decoding between rows as a failure, which the caller tells apart by asking.
[[nodiscard]] Failure decodeTurned(JpegDecoder& decoder, Orientation orientation, DecodedPicture& out,
                                   ConversionProgress* progress) noexcept;

}  // namespace quorvanel
