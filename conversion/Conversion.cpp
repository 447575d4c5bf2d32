#include "conversion/Conversion.h"

#include <algorithm>
#include <cstdint>

#include "conversion/Exceptions.h"
#include "conversion/files/FileIdentity.h"

namespace quorvanel {

TJPEGImage encoderForPicture(TPicture& holder, int quality, const ConversionSettings& settings)
{
    TBitmap bitmap = holder.Bitmap();  // shares the pixels
    bitmap.SetBackground(settings.background);
    // An empty picture encodes to no bytes at all, which is no JPEG: writing it would replace an
    // earlier destination with an empty file and call that a success.
    if (bitmap.Empty())
        throw EInvalidGraphic::invalidBitmap();
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(static_cast<std::uint8_t>(std::clamp(quality, 1, 100)));
    jpeg.SetThreads(settings.threads);
    jpeg.SetGrayscale(settings.form.grayscale);
    jpeg.SetProgressiveEncoding(settings.form.progressive);
    jpeg.SetProgress(settings.progress);
    jpeg.Assign(bitmap);
    return jpeg;
}

void convertirBMPJPEG(TPicture& holder, std::string_view source, std::string_view destination, int quality,
                      const ConversionSettings& settings)
{
    // Writing onto the source would destroy the picture being converted.
    if (sameExistingFile(source, destination))
        throw EInvalidOperation::sameFile(destination);

    throwIfStopped(settings.progress);
    holder.LoadFromFile(source, settings.progress);
    encoderForPicture(holder, quality, settings).SaveToFile(destination, settings.modificationTime);
}

}  // namespace quorvanel
