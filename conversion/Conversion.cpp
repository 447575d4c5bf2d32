#include "conversion/Conversion.h"

#include <algorithm>
#include <cstdint>

#include "conversion/Exceptions.h"
#include "conversion/files/FileIdentity.h"

namespace quorvanel {

TJPEGImage encoderForPicture(TPicture& holder, int quality, unsigned threads, Colour background)
{
    TBitmap bitmap = holder.Bitmap();  // shares the pixels
    bitmap.SetBackground(background);
    // An empty picture encodes to no bytes at all, which is no JPEG: writing it would replace an
    // earlier destination with an empty file and call that a success.
    if (bitmap.Empty())
        throw EInvalidGraphic::invalidBitmap();
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(static_cast<std::uint8_t>(std::clamp(quality, 1, 100)));
    jpeg.SetThreads(threads);
    jpeg.Assign(bitmap);
    return jpeg;
}

void convertirBMPJPEG(TPicture& holder, std::string_view source, std::string_view destination, int quality,
                      unsigned threads, Colour background)
{
    // Writing onto the source would destroy the picture being converted.
    if (sameExistingFile(source, destination))
        throw EInvalidOperation::sameFile(destination);

    holder.LoadFromFile(source);
    encoderForPicture(holder, quality, threads, background).SaveToFile(destination);
}

}  // namespace quorvanel
