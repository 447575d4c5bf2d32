#include "conversion/jpeg/TJPEGImage.h"

#include <algorithm>
#include <utility>

#include "conversion/jpeg/BitmapScanlines.h"
#include "conversion/files/DestinationFile.h"
#include "conversion/Exceptions.h"
#include "conversion/jpeg/JpegDecoding.h"
#include "conversion/jpeg/LibjpegBridge.h"
#include "conversion/jpeg/StripeEncoder.h"

namespace quorvanel {

void TJPEGImage::discardEncoded()
{
    encoded_ = ByteBuffer();
    encodedValid_ = false;
}

void TJPEGImage::SetGrayscale(bool grayscale)
{
    discardEncoded();
    grayscale_ = grayscale;
}

void TJPEGImage::SetProgressiveEncoding(bool progressive)
{
    discardEncoded();
    progressive_ = progressive;
}

void TJPEGImage::Assign(const TBitmap& bitmap)
{
    discardEncoded();
    bitmap_ = bitmap;  // shares the immutable pixels: a copy in effect, without copying them
}

void TJPEGImage::Compress()
{
    if (encodedValid_)
        return;
    encoded_ = ByteBuffer();
    if (!bitmap_ || bitmap_->Empty()) {
        width_ = 0;
        height_ = 0;
        encodedValid_ = true;
        return;
    }
    width_ = bitmap_->Width();
    height_ = bitmap_->Height();

    const BitmapScanlines picture(*bitmap_);
    ByteBuffer encoded;
    const JpegSettings settings{.quality = quality_, .grayscale = grayscale_, .progressive = progressive_};
    const CodecStatus status = encodeJpegInStripes(picture, settings, {.threads = threads_}, encoded);
    if (status.kind != CodecStatus::Kind::Ok)
        throwCodecFailure(status);
    encoded_ = std::move(encoded);
    encodedValid_ = true;
}

void TJPEGImage::SaveToStream(TStream& stream)
{
    Compress();
    stream.WriteBuffer(encoded_.span());
}

void TJPEGImage::SaveToFile(std::string_view path, const std::optional<timespec>& modificationTime)
{
    Compress();
    replaceFileContents(path, encoded_.span(), modificationTime);
}

void TJPEGImage::LoadFromBytes(std::span<const std::uint8_t> fileBytes)
{
    TBitmap bitmap = decodeJpegBitmap(fileBytes);
    ByteBuffer encoded = ByteBuffer::uninitialised(fileBytes.size());
    std::copy(fileBytes.begin(), fileBytes.end(), encoded.data());

    width_ = bitmap.Width();
    height_ = bitmap.Height();
    bitmap_ = std::move(bitmap);
    encoded_ = std::move(encoded);
    encodedValid_ = true;
}

}  // namespace quorvanel
