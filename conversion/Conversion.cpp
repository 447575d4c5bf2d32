#include "conversion/Conversion.h"

#include <algorithm>
#include <cstdint>

#include "conversion/Exceptions.h"
#include "conversion/FileIdentity.h"
#include "conversion/TJPEGImage.h"

namespace quorvanel {

void convertirBMPJPEG(TPicture& holder, std::string_view source, std::string_view destination, int quality,
                      unsigned threads)
{
    // Writing onto the source would destroy the picture being converted.
    if (sameExistingFile(source, destination))
        throw EInvalidOperation::sameFile(destination);

    holder.LoadFromFile(source);

    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(static_cast<std::uint8_t>(std::clamp(quality, 1, 100)));
    jpeg.SetThreads(threads);
    jpeg.Assign(holder.Bitmap());
    jpeg.SaveToFile(destination);
}

}  // namespace quorvanel
