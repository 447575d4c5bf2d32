#include "conversion/jpeg/encoder/TJPEGImage.h"

#include "conversion/files/DestinationFile.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/jpeg/encoder/SamplingChoice.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// Rows that stopped coming because a stop was asked for end the encoding as stopped, not failed.
[[noreturn]] void throwEncodingFailure(const Failure& status, const ConversionProgress* progress)
{
    throwIfStopped(progress);
    throwFailure(status);
}

}  // namespace

void TJPEGImage::discardEncoded()
{
    encoded_ = ByteBuffer();
    encodedValid_ = false;
}

void TJPEGImage::setSettings(const JpegSettings& settings)
{
    discardEncoded();
    settings_ = settings;
}

void TJPEGImage::Assign(const TBitmap& bitmap)
{
    discardEncoded();
    bitmap_ = bitmap;  // shares the immutable rows: a copy in effect, without copying them
}

bool TJPEGImage::hasPixels() const
{
    return bitmap_ && !bitmap_->Empty();
}

template <class Out>
void TJPEGImage::encodeInto(Out& out)
{
    width_ = bitmap_->Width();
    height_ = bitmap_->Height();
    const BitmapScanlines picture(*bitmap_, progress_);
    if (progress_)
        progress_->expectRows(std::uint64_t{height_} * rowPassesFor(settings_));
    // The sampling is chosen here rather than by the encoder, so that the choice can be told.
    JpegSettings settings = settings_;
    if (const Failure status = chooseSampling(picture, settings))
        throwEncodingFailure(status, progress_);
    encodedSampling_ = {settings.lumaSamplingH, settings.lumaSamplingV};
    if (const Failure status = encodePictureOnThreads(picture, settings, {.threads = threads_}, out))
        throwEncodingFailure(status, progress_);
}

void TJPEGImage::Compress()
{
    if (encodedValid_)
        return;
    encoded_ = ByteBuffer();
    if (!hasPixels()) {
        width_ = 0;
        height_ = 0;
        encodedValid_ = true;
        return;
    }
    encodeInto(encoded_);  // left empty when encoding fails
    encodedValid_ = true;
}

void TJPEGImage::SaveToStream(TStream& stream)
{
    Compress();
    stream.WriteBuffer(encoded_.span());
}

void TJPEGImage::SaveToFile(const FileLocation& path, const std::optional<timespec>& modificationTime)
{
    if (encodedValid_ || !hasPixels()) {
        Compress();
        throwIfStopped(progress_);
        replaceFileContents(path, encoded_.span(), modificationTime);
        return;
    }
    // Encoded straight into the file as the bytes are made; they are not kept.
    replaceFileContents(
        path,
        [&](ByteSink& file) {
            encodeInto(file);
            // A stop asked for after the last row leaves the destination as it was, as one between rows
            // does: the file is not put in its place.
            throwIfStopped(progress_);
        },
        modificationTime);
}

}  // namespace quorvanel
