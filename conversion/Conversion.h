// The conversion operation: one source picture file to one JPEG file at a quality.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "conversion/jpeg/TJPEGImage.h"
#include "conversion/TPicture.h"

namespace quorvanel {

// The form of the file beyond its quality. The window always writes the default: colour, sequential.
struct JpegForm {
    bool grayscale = false;
    bool progressive = false;
};

// How a conversion goes beyond its quality. The window converts with the defaults but for the threads.
struct ConversionSettings {
    unsigned threads = 1;                      // encode on up to this many threads
    JpegForm form;
    Colour background = white;                 // what transparent pixels are flattened onto
    std::optional<timespec> modificationTime;  // given to the destination when set
};

// Loads `source` into `holder`, encodes its bitmap at `quality` (1..100) as `settings` say and replaces
// `destination` with the result. Fails, before anything is written, when both paths name the same file
// or the picture is empty. Throws the exceptions of Exceptions.h; on failure an earlier destination file
// is left as it was. However it ends after the load, the holder's picture lets go of its file
// (TPicture::releaseFile).
void convertirBMPJPEG(TPicture& holder, std::string_view source, std::string_view destination, int quality,
                      const ConversionSettings& settings = {});

// How a conversion encodes at `quality` (1..100) with `settings`: what loading its source allows for.
[[nodiscard]] JpegSettings jpegSettingsFor(int quality, const ConversionSettings& settings);

// The encoder object for the holder's picture at `quality` (1..100), encoding as `settings` say, ready
// to save. Throws EInvalidGraphic "Bitmap image is not valid" for an empty picture, which has nothing to
// encode.
[[nodiscard]] TJPEGImage encoderForPicture(TPicture& holder, int quality, const ConversionSettings& settings = {});

}  // namespace quorvanel
