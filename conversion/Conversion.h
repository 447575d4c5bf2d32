// The conversion operation: one source picture file to one JPEG file at a quality.
#pragma once

#include <string_view>

#include "conversion/jpeg/TJPEGImage.h"
#include "conversion/TPicture.h"

namespace quorvanel {

// Loads `source` into `holder`, encodes its bitmap at `quality` (1..100) on up to `threads` threads, with
// transparent pixels flattened onto `background`, and replaces `destination` with the result. Fails,
// before anything is written, when both paths name the same file or the picture is empty. Throws the
// exceptions of Exceptions.h; on failure an earlier destination file is left as it was.
void convertirBMPJPEG(TPicture& holder, std::string_view source, std::string_view destination, int quality,
                      unsigned threads = 1, Colour background = white);

// The encoder object for the holder's picture at `quality` (1..100) on up to `threads` threads, its
// transparent pixels flattened onto `background`, ready to save. Throws EInvalidGraphic "Bitmap image
// is not valid" for an empty picture, which has nothing to encode.
[[nodiscard]] TJPEGImage encoderForPicture(TPicture& holder, int quality, unsigned threads = 1,
                                           Colour background = white);

}  // namespace quorvanel
