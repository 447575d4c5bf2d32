#include "conversion/TPicture.h"

#include "conversion/bmp/BitmapReader.h"
#include "conversion/Exceptions.h"
#include "conversion/PathRules.h"
#include "conversion/PictureKinds.h"
#include "conversion/files/SourceFile.h"
#include "conversion/jpeg/TJPEGImage.h"

namespace quorvanel {

void TPicture::LoadFromFile(std::string_view path)
{
    const std::string_view extension = pictureExtension(path);
    const auto kind = findPictureKind(extension);
    if (!kind)
        throw EInvalidGraphic::unknownExtension(extension);

    const auto file = readSourceFile(path);
    std::unique_ptr<TGraphic> loaded;
    switch (kind->graphicClass) {
    case GraphicClass::Bitmap:
        loaded = std::make_unique<TBitmap>(readBitmap(file));
        break;
    case GraphicClass::JpegImage: {
        auto image = std::make_unique<TJPEGImage>();
        image->LoadFromBytes(file->span());
        loaded = std::move(image);
        break;
    }
    case GraphicClass::Icon:
    case GraphicClass::Metafile:
        // Icons and metafiles hold no raster this converter could encode; refusing them beats
        // writing an empty JPEG and calling it a success.
        throw EInvalidGraphic::unsupportedKind(kind->description);
    }
    graphic_ = std::move(loaded);
}

TBitmap& TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return *bitmap;

    auto replacement = std::make_unique<TBitmap>();
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(graphic_.get()); jpeg && jpeg->Bitmap())
        *replacement = *jpeg->Bitmap();
    graphic_ = std::move(replacement);
    return static_cast<TBitmap&>(*graphic_);
}

}  // namespace quorvanel
