#include "conversion/jpeg/decoder/JpegSourcePicture.h"

#include <algorithm>
#include <new>
#include <utility>

#include "conversion/jpeg/decoder/JpegRows.h"
#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/jpeg/decoder/TurnedPicture.h"
#include "conversion/jpeg/decoder/UpsideDownRows.h"
#include "conversion/jpeg/encoder/EncoderLimits.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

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

// The picture decoded now, whole, turned as `orientation` shows it. A raster decoded now is counted
// twice: its rows as they are decoded, then as the encoder reads them.
TBitmap decodedTurned(JpegDecoder& decoder, Orientation orientation, ConversionProgress* progress)
{
    const std::uint64_t rowsBefore = progress ? progress->rowsDone() : 0;
    if (progress)
        progress->expectRows(2 * std::uint64_t{decoder.height()});
    DecodedPicture turned;
    if (const Failure status = decodeTurned(decoder, orientation, turned, progress)) {
        throwIfStopped(progress);
        throwFailure(status);
    }
    if (progress)
        progress->reachRows(rowsBefore + decoder.height());
    const std::size_t size = turned.bgr.size();
    return {topDownBgr24(turned.width, turned.height), std::make_shared<const MemorySource>(std::move(turned.bgr)), 0,
            size};
}

// The bitmap of the picture as shown: its rows decoded from the file as they are read where the file
// allows, or decoded now.
TBitmap shownPicture(const std::shared_ptr<const ByteSource>& file, std::unique_ptr<JpegDecoder> decoder,
                     Orientation orientation, ConversionProgress* progress)
{
    const BitmapLayout stored = topDownBgr24(decoder->width(), decoder->height());
    if (keepsRowOrder(orientation))
        return {stored,
                std::make_shared<const JpegRows>(file, std::move(decoder), orientation == Orientation::Mirrored)};
    if (!exchangesSides(orientation) && file->rereadable())
        return {stored, std::make_shared<const UpsideDownRows>(file, std::move(decoder), orientation)};
    return decodedTurned(*decoder, orientation, progress);
}

}  // namespace

JpegSourcePicture::JpegSourcePicture(std::shared_ptr<const ByteSource> file, ConversionProgress* progress,
                                     const std::optional<JpegSettings>& encodedAs)
        : file_(std::move(file))
{
    auto decoder = std::make_unique<JpegDecoder>(*file_);
    if (const Failure status = decoder->readHeader())
        throwFailure(status);
    const Orientation orientation = decoder->orientation();
    holdMemory(progress, wholePictureBytes(*decoder, orientation, file_->rereadable(), encodedAs));
    std::shared_ptr<const CarriedMetadata> metadata;
    try {
        iccProfile_ = decoder->iccProfile();
        metadata = decoder->takeCarriedMetadata();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    bitmap_ = shownPicture(file_, std::move(decoder), orientation, progress);
    bitmap_.setCarriedMetadata(std::move(metadata));
}

void JpegSourcePicture::setColourTransform(std::shared_ptr<const ColourTransform> transform)
{
    bitmap_.setColourTransform(std::move(transform));
}

}  // namespace quorvanel
