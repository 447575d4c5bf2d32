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

TJPEGImage encoderForPicture(TPicture& holder, const OutputSettings& output, const RunSettings& run)
{
    return encoderForBitmap(holder.Bitmap(), output, run);  // shares the pixels
}

TJPEGImage encoderForBitmap(TBitmap bitmap, const OutputSettings& output, const RunSettings& run)
{
    bitmap.setBackground(output.background);
    // An empty picture encodes to no bytes at all, which is no JPEG: writing it would replace an
    // earlier destination with an empty file and call that a success.
    if (bitmap.Empty())
        throw EInvalidGraphic::invalidBitmap();
    TJPEGImage jpeg;
    jpeg.setSettings(output.jpeg);
    jpeg.setThreads(run.threads);
    jpeg.setProgress(run.progress);
    jpeg.Assign(bitmap);
    return jpeg;
}

void convertirBMPJPEG(TPicture& holder, const FileLocation& source, const FileLocation& destination,
                      const OutputSettings& output, const RunSettings& run, const DestinationMetadata& metadata)
{
    // Writing onto the source would destroy the picture being converted.
    if (sameExistingFile(source, destination))
        throw EInvalidOperation::sameFile(destination.shown);

    throwIfStopped(run.progress);
    holder.LoadFromFile(source, output.jpeg, run.progress);
    // Nothing reads the picture after this conversion: its file is closed however the conversion ends.
    const HolderFileRelease release{holder};
    encoderForPicture(holder, output, run).SaveToFile(destination, metadata.modificationTime);
}

}  // namespace quorvanel
