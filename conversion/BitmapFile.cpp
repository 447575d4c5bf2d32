#include "conversion/BitmapFile.h"

#include <utility>

#include "conversion/Exceptions.h"
#include "conversion/bmp/BitmapReader.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/jpeg/JpegDecoding.h"
#include "conversion/png/PngBitmap.h"

namespace quorvanel {
namespace {

// The picture of a JPEG or PNG stream, which must be the picture the headers describe.
TBitmap embeddedBitmap(const BitmapFormat& format, std::span<const std::uint8_t> file)
{
    if (format.layout.width == 0 || format.layout.height == 0)
        return TBitmap();
    const auto stream = file.subspan(format.pixels.offset, format.pixels.length);
    TBitmap bitmap = format.coding == PixelCoding::Jpeg ? decodeJpegBitmap(stream) : decodePngBitmap(stream);
    if (bitmap.Width() != format.layout.width || bitmap.Height() != format.layout.height)
        throw EInvalidGraphic::invalidBitmap();
    return bitmap;
}

}  // namespace

TBitmap readBitmapFile(std::shared_ptr<const ByteBuffer> file, FileFraming framing)
{
    if (!file)
        return TBitmap();
    const BitmapFormat format = readBitmapFormat(file->span(), framing);
    const bool embedded = format.coding == PixelCoding::Jpeg || format.coding == PixelCoding::Png;
    TBitmap bitmap = embedded ? embeddedBitmap(format, file->span()) : readBitmapPixels(format, file);
    if (format.profile && !bitmap.Empty())
        bitmap.setColourTransform(transformToSrgb(file->span().subspan(format.profile->offset, format.profile->length)));
    return bitmap;
}

}  // namespace quorvanel
