#include "conversion/jpeg/TJPEGImage.h"

#include <algorithm>
#include <utility>

#include "conversion/files/DestinationFile.h"
#include "conversion/jpeg/BitmapScanlines.h"
#include "conversion/jpeg/JpegDecoding.h"
#include "conversion/jpeg/JpegRows.h"
#include "conversion/jpeg/LibjpegBridge.h"
#include "conversion/jpeg/PictureEncoding.h"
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
    loadedFile_.reset();
}

void TJPEGImage::SetSettings(const JpegSettings& settings)
{
    discardEncoded();
    settings_ = settings;
}

void TJPEGImage::SetGrayscale(bool grayscale)
{
    discardEncoded();
    settings_.grayscale = grayscale;
}

void TJPEGImage::SetProgressiveEncoding(bool progressive)
{
    discardEncoded();
    settings_.progressive = progressive;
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

void TJPEGImage::Compress()
{
    if (encodedValid_)
        return;
    encoded_ = ByteBuffer();
    if (loadedFile_) {
        // A loaded JPEG image's encoded data is its file.
        encoded_ = readBytes(*loadedFile_, 0, loadedFile_->size());
        encodedValid_ = true;
        return;
    }
    if (!hasPixels()) {
        width_ = 0;
        height_ = 0;
        encodedValid_ = true;
        return;
    }
    width_ = bitmap_->Width();
    height_ = bitmap_->Height();

    const BitmapScanlines picture(*bitmap_, progress_);
    if (progress_)
        progress_->expectRows(std::uint64_t{height_} * rowPassesFor(settings_));
    ByteBuffer encoded;
    const Failure status = encodePictureOnThreads(picture, settings_, {.threads = threads_}, encoded);
    if (status)
        throwEncodingFailure(status, progress_);
    encoded_ = std::move(encoded);
    encodedValid_ = true;
}

void TJPEGImage::SaveToStream(TStream& stream)
{
    Compress();
    stream.WriteBuffer(encoded_.span());
}

void TJPEGImage::SaveToFile(const FileLocation& path, const std::optional<timespec>& modificationTime)
{
    if (encodedValid_ || loadedFile_ || !hasPixels()) {
        Compress();
        replaceFileContents(path, encoded_.span(), modificationTime);
        return;
    }
    // Encoded straight into the file as the bytes are made; they are not kept.
    width_ = bitmap_->Width();
    height_ = bitmap_->Height();
    const BitmapScanlines picture(*bitmap_, progress_);
    if (progress_)
        progress_->expectRows(std::uint64_t{height_} * rowPassesFor(settings_));
    replaceFileContents(
        path,
        [&](ByteSink& file) {
            const Failure status = encodePictureOnThreads(picture, settings_, {.threads = threads_}, file);
            if (status)
                throwEncodingFailure(status, progress_);
        },
        modificationTime);
}

void TJPEGImage::LoadFromSource(std::shared_ptr<const ByteSource> file)
{
    auto rows = std::make_shared<const JpegRows>(file);
    BitmapLayout layout;
    layout.width = rows->width();
    layout.height = rows->height();
    layout.format = PixelFormat::Bgr24;
    layout.topDown = true;
    layout.stride = std::size_t{layout.width} * 3;

    bitmap_ = TBitmap(layout, std::move(rows));
    encoded_ = ByteBuffer();
    encodedValid_ = false;
    loadedFile_ = std::move(file);
    width_ = layout.width;
    height_ = layout.height;
}

}  // namespace quorvanel
