// A JPEG source whose EXIF orientation changes the order of its rows (upside down, or rows made
// columns) is decoded whole, into the raster of the picture as it is shown: a JPEG decodes from the top
// only, so the row such a picture shows first comes last, or is spread over every stored row. Sources
// shown in their stored row order are decoded row by row instead (JpegRows).
#pragma once

#include "conversion/jpeg/LibjpegBridge.h"
#include "conversion/jpeg/Orientation.h"
#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

// Decodes the rows of `decoder`, which has read its header, into `out` as `orientation` shows them
// (width and height exchanged when it makes rows columns). Counts each row decoded in `progress`; a
// stop asked for there ends decoding between rows as a failure, which the caller tells apart by asking.
[[nodiscard]] Failure decodeTurned(JpegDecoder& decoder, Orientation orientation, DecodedPicture& out,
                                   ConversionProgress* progress) noexcept;

}  // namespace quorvanel
