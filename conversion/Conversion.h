// The conversion operation: one source picture file to one JPEG file at a quality.
#pragma once

#include <ctime>
#include <optional>

#include "conversion/TPicture.h"
#include "conversion/files/FileLocation.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/JpegSettings.h"

namespace quorvanel {

// What a conversion writes. The window writes with the defaults but for the quality: its files are
// colour and sequential.
struct OutputSettings {
    JpegSettings jpeg;          // what the file is asked to be, its quality among it
    Colour background = white;  // what transparent pixels are flattened onto
};

// How a conversion runs; it writes the same bytes however it is run.
struct RunSettings {
    unsigned threads = 1;                    // encode on up to this many threads
    ConversionProgress* progress = nullptr;  // counts the work and carries a stop, when set
};

// What the destination file is given beyond its bytes.
struct DestinationMetadata {
    std::optional<timespec> modificationTime;  // given to the destination when set
};

// Loads `source` into `holder`, encodes its bitmap as `output` says, run as `run` says, and replaces
// `destination` with the result, given `metadata`. Fails, before anything is written, when both paths
// name the same file or the picture is empty. Throws the exceptions of Exceptions.h; on failure an
// earlier destination file is left as it was. A stop asked for through run.progress ends it between rows
// with ConversionStopped, leaving the destination as a failure does. However it ends after the load, the
// holder's picture lets go of its file (TPicture::releaseFile).
void convertirBMPJPEG(TPicture& holder, const FileLocation& source, const FileLocation& destination,
                      const OutputSettings& output, const RunSettings& run = {},
                      const DestinationMetadata& metadata = {});

// The encoder object for the holder's picture, encoding as `output` says and run as `run` says, ready to
// save. Throws EInvalidGraphic "Bitmap image is not valid" for an empty picture, which has nothing to
// encode.
[[nodiscard]] TJPEGImage encoderForPicture(TPicture& holder, const OutputSettings& output, const RunSettings& run = {});
// The same for a bitmap taken out of its holder: its transparent pixels go onto the output's background.
[[nodiscard]] TJPEGImage encoderForBitmap(TBitmap bitmap, const OutputSettings& output, const RunSettings& run = {});

// The JPEG settings at `quality` brought into 1..100, every other one at its default.
[[nodiscard]] JpegSettings atQuality(int quality);

}  // namespace quorvanel
