#include "conversion/jpeg/encoder/TJPEGImage.h"

#include <algorithm>
#include <new>
#include <utility>

#include "conversion/files/DestinationFile.h"
#include "conversion/jpeg/decoder/JpegDecoding.h"
#include "conversion/jpeg/decoder/JpegRows.h"
#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/decoder/TurnedPicture.h"
#include "conversion/jpeg/decoder/UpsideDownRows.h"
#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/EncoderLimits.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// Rows that stopped coming because a stop was asked for end the encoding as stopped, not failed.
[[noreturn]] void throwEncodingFailure(const Failure& status, const ConversionProgress* progress)
{
    throwIfStopped(progress);
    throwFailure(status);
}

// What loading and encoding a JPEG source holds for the whole picture, known from its header: the
// decoder's coefficients for a file of several scans, the raster of one decoded whole to be turned (or
// the band of one shown upside down), and the encoder's own.
std::uint64_t wholePictureBytes(const JpegDecoder& decoder, Orientation orientation, bool rereadable,
                                const std::optional<JpegSettings>& encodedAs)
{
    const std::uint64_t raster = std::uint64_t{decoder.width()} * decoder.height() * 3;  // below 2^34
    std::uint64_t rows = 0;
    if (!keepsRowOrder(orientation))
        rows = !exchangesSides(orientation) && rereadable
                   ? std::min<std::uint64_t>(raster, UpsideDownRows::defaultBandBytes)
                   : raster;
    const bool turned = exchangesSides(orientation);
    const std::uint64_t encoder = encodedAs
                                      ? encoderPictureBytes(turned ? decoder.height() : decoder.width(),
                                                            turned ? decoder.width() : decoder.height(), *encodedAs)
                                      : 0;
    return decoder.wholePictureBytes() + rows + encoder;
}

}  // namespace

void TJPEGImage::discardEncoded()
{
    encoded_ = ByteBuffer();
    encodedValid_ = false;
    loadedFile_.reset();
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
        throwIfStopped(progress_);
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
            // A stop asked for after the last row leaves the destination as it was, as one between rows
            // does: the file is not put in its place.
            throwIfStopped(progress_);
        },
        modificationTime);
}

void TJPEGImage::loadFromSource(std::shared_ptr<const ByteSource> file, ConversionProgress* progress,
                                const std::optional<JpegSettings>& encodedAs)
{
    auto decoder = std::make_unique<JpegDecoder>(*file);
    if (const Failure status = decoder->readHeader())
        throwFailure(status);
    const Orientation orientation = decoder->orientation();
    holdMemory(progress, wholePictureBytes(*decoder, orientation, file->rereadable(), encodedAs));
    std::vector<std::uint8_t> profile;
    std::shared_ptr<const CarriedMetadata> metadata;
    try {
        profile = decoder->iccProfile();
        metadata = decoder->takeCarriedMetadata();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }

    BitmapLayout layout;
    layout.format = PixelFormat::Bgr24;
    layout.topDown = true;
    std::optional<TBitmap> bitmap;
    if (keepsRowOrder(orientation)) {
        layout.width = decoder->width();
        layout.height = decoder->height();
        layout.stride = std::size_t{layout.width} * 3;
        bitmap.emplace(
            layout, std::make_shared<const JpegRows>(file, std::move(decoder), orientation == Orientation::Mirrored));
    } else if (!exchangesSides(orientation) && file->rereadable()) {
        layout.width = decoder->width();
        layout.height = decoder->height();
        layout.stride = std::size_t{layout.width} * 3;
        bitmap.emplace(layout, std::make_shared<const UpsideDownRows>(file, std::move(decoder), orientation));
    } else {
        // A raster decoded now is counted twice: its rows as they are decoded, then as the encoder reads them.
        const std::uint64_t rowsBefore = progress ? progress->rowsDone() : 0;
        if (progress)
            progress->expectRows(2 * std::uint64_t{decoder->height()});
        DecodedPicture turned;
        if (const Failure status = decodeTurned(*decoder, orientation, turned, progress)) {
            throwIfStopped(progress);
            throwFailure(status);
        }
        if (progress)
            progress->reachRows(rowsBefore + decoder->height());
        layout.width = turned.width;
        layout.height = turned.height;
        layout.stride = std::size_t{layout.width} * 3;
        const std::size_t size = turned.bgr.size();
        bitmap.emplace(layout, std::make_shared<const MemorySource>(std::move(turned.bgr)), 0, size);
    }
    bitmap->setCarriedMetadata(std::move(metadata));

    bitmap_ = std::move(bitmap);
    encoded_ = ByteBuffer();
    encodedValid_ = false;
    loadedFile_ = std::move(file);
    iccProfile_ = std::move(profile);
    width_ = layout.width;
    height_ = layout.height;
}

void TJPEGImage::setColourTransform(std::shared_ptr<const ColourTransform> transform)
{
    if (bitmap_)
        bitmap_->setColourTransform(std::move(transform));
}

}  // namespace quorvanel
