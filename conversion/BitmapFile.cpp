#include "conversion/BitmapFile.h"

#include <utility>

#include "conversion/bmp/BitmapReader.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/jpeg/decoder/JpegDecoding.h"
#include "conversion/jpeg/encoder/EncoderLimits.h"
#include "conversion/model/Exceptions.h"
#include "conversion/png/PngBitmap.h"

namespace quorvanel {
namespace {

// The picture of a JPEG or PNG stream, which must be the picture the headers describe.
TBitmap embeddedBitmap(const BitmapFormat& format, const ByteSource& file, ConversionProgress* progress)
{
    if (format.layout.width == 0 || format.layout.height == 0)
        return TBitmap();
    const ByteBuffer stream = readBytes(file, format.pixels.offset, format.pixels.length);
    // libpng's simplified interface decodes the whole stream in one call: its rows count when it ends.
    TBitmap bitmap =
        format.coding == PixelCoding::Jpeg ? decodeJpegBitmap(stream.span(), progress) : decodePngBitmap(stream.span());
    if (bitmap.Width() != format.layout.width || bitmap.Height() != format.layout.height)
        throw EInvalidGraphic::invalidBitmap();
    return bitmap;
}

}  // namespace

TBitmap readBitmapFile(std::shared_ptr<const ByteSource> file, FileFraming framing,
                       const std::optional<JpegSettings>& encodedAs, ConversionProgress* progress)
{
    if (!file)
        return TBitmap();
    const BitmapFormat format = readBitmapFormat(*file, framing);
    std::uint64_t encoderBytes = 0;
    if (encodedAs) {
        // Uncompressed rows are read as they are encoded, so only coded pixels cost anything to load: they
        // are not decoded for a picture the encoder will refuse (uncompressed ones are refused by it).
        if (format.coding != PixelCoding::Stored)
            refuseSizeTheEncoderCannotTake(format.layout.width, format.layout.height);
        encoderBytes = encoderPictureBytes(format.layout.width, format.layout.height, *encodedAs);
    }
    std::uint64_t held = 0;
    if (__builtin_add_overflow(pixelHoldingBytes(format), encoderBytes, &held))
        held = UINT64_MAX;
    holdMemory(progress, held);
    // The guard against decompression bombs counts the encoder's memory with a coded picture's raster.
    const std::uint64_t guardedEncoderBytes = format.coding != PixelCoding::Stored ? encoderBytes : 0;
    // A raster decoded now is counted twice: its rows as they are decoded, then as the encoder reads them.
    const bool decodedNow = format.coding != PixelCoding::Stored && progress;
    const std::uint64_t rowsBefore = decodedNow ? progress->rowsDone() : 0;
    if (decodedNow)
        progress->expectRows(2 * std::uint64_t{format.layout.height});
    TBitmap bitmap = isEmbeddedStream(format.coding) ? embeddedBitmap(format, *file, progress)
                                                     : readBitmapPixels(format, file, guardedEncoderBytes, progress);
    if (decodedNow) {
        progress->throwIfStopped();
        progress->reachRows(rowsBefore + format.layout.height);  // damaged data ends decoding early
    }
    if (format.profile && !bitmap.Empty())
        bitmap.setColourTransform(
            transformToSrgb(readBytes(*file, format.profile->offset, format.profile->length).span(), progress));
    return bitmap;
}

}  // namespace quorvanel
