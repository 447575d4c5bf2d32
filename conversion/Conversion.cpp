#include "conversion/Conversion.h"

#include <algorithm>
#include <cstdint>

#include "conversion/files/FileIdentity.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

namespace {

// Lets the holder's picture go of its file when the conversion leaves its scope, thrown out or not.
class HolderFileRelease {
public:
    explicit HolderFileRelease(TPicture& holder) : holder_(holder) { }
    HolderFileRelease(const HolderFileRelease&) = delete;
    HolderFileRelease& operator=(const HolderFileRelease&) = delete;
    ~HolderFileRelease() { holder_.releaseFile(); }

private:
    TPicture& holder_;
};

}  // namespace

JpegSettings atQuality(int quality)
{
    return {.quality = static_cast<std::uint8_t>(std::clamp(quality, 1, 100))};
}

TJPEGImage encoderForPicture(TPicture& holder, const ConversionSettings& settings)
{
    return encoderForBitmap(holder.Bitmap(), settings);  // shares the pixels
}

TJPEGImage encoderForBitmap(TBitmap bitmap, const ConversionSettings& settings)
{
    bitmap.setBackground(settings.background);
    // An empty picture encodes to no bytes at all, which is no JPEG: writing it would replace an
    // earlier destination with an empty file and call that a success.
    if (bitmap.Empty())
        throw EInvalidGraphic::invalidBitmap();
    TJPEGImage jpeg;
    jpeg.setSettings(settings.jpeg);
    jpeg.setThreads(settings.threads);
    jpeg.setProgress(settings.progress);
    jpeg.Assign(bitmap);
    return jpeg;
}

void convertirBMPJPEG(TPicture& holder, const FileLocation& source, const FileLocation& destination,
                      const ConversionSettings& settings)
{
    // Writing onto the source would destroy the picture being converted.
    if (sameExistingFile(source, destination))
        throw EInvalidOperation::sameFile(destination.shown);

    throwIfStopped(settings.progress);
    holder.LoadFromFile(source, settings.jpeg, settings.progress);
    // Nothing reads the picture after this conversion: its file is closed however the conversion ends.
    const HolderFileRelease release{holder};
    encoderForPicture(holder, settings).SaveToFile(destination, settings.modificationTime);
}

}  // namespace quorvanel
