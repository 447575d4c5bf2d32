#include "conversion/TPicture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "conversion/BitmapFile.h"
#include "conversion/PathRules.h"
#include "conversion/PictureKinds.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/files/SourceFile.h"
#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

namespace {

// The rows of a picture whose file is closed: none can be read any more.
class ReleasedRows final : public StoredRows {
public:
    [[nodiscard]] std::unique_ptr<StoredRowReader> reader(std::uint32_t /*firstRow*/,
                                                          std::uint32_t /*endRow*/) const override
    {
        return std::make_unique<Reader>();
    }

private:
    class Reader final : public StoredRowReader {
    public:
        [[nodiscard]] bool row(std::uint32_t /*rowFromTop*/,
                               std::span<const std::uint8_t>& /*stored*/) noexcept override
        {
            return false;
        }
        [[nodiscard]] Failure failure() const noexcept override { return {Failure::Kind::ReadError}; }
    };
};

}  // namespace

void TPicture::LoadFromFile(const FileLocation& file, const std::optional<JpegSettings>& encodedAs,
                            ConversionProgress* progress)
{
    const std::string_view extension = pictureExtension(file.shown);
    const auto kind = findPictureKind(extension);
    if (!kind)
        throw EInvalidGraphic::unknownExtension(extension);

    auto source = openSourceFile(file);
    // Icons and metafiles hold no raster this converter could encode; refusing them beats writing an
    // empty JPEG and calling it a success.
    if (kind->graphicClass == GraphicClass::Icon || kind->graphicClass == GraphicClass::Metafile)
        throw EInvalidGraphic::unsupportedKind(kind->description);
    // A .dib may be a packed DIB, as the clipboard writes it: no file header.
    const FileFraming framing = kind->extension == "dib" ? FileFraming::FileHeaderOrPacked : FileFraming::FileHeader;
    load(kind->graphicClass, std::move(source), framing, encodedAs, progress);
}

void TPicture::loadFromData(std::shared_ptr<const ByteSource> bytes, const std::optional<JpegSettings>& encodedAs,
                            ConversionProgress* progress)
{
    std::array<std::uint8_t, 2> start{};
    if (bytes->size() >= start.size() && !bytes->readAt(0, start))
        throw EReadError();
    if (start == std::array<std::uint8_t, 2>{'B', 'M'} || start == std::array<std::uint8_t, 2>{'B', 'A'})
        load(GraphicClass::Bitmap, std::move(bytes), FileFraming::FileHeader, encodedAs, progress);
    else if (start == std::array<std::uint8_t, 2>{0xFF, 0xD8})
        load(GraphicClass::JpegImage, std::move(bytes), FileFraming::FileHeader, encodedAs, progress);
    else
        throw EInvalidGraphic::invalidBitmap();
}

void TPicture::load(GraphicClass graphicClass, std::shared_ptr<const ByteSource> file, FileFraming framing,
                    const std::optional<JpegSettings>& encodedAs, ConversionProgress* progress)
{
    // A JPEG source is decoded a row at a time as it is encoded, or whole when it is shown turned, within
    // the bound the decoder puts on a picture's claim: it has no raster to guard. Either loader holds its
    // picture's memory from the budget once its headers are read.
    if (graphicClass == GraphicClass::Bitmap) {
        graphic_ = std::make_unique<TBitmap>(readBitmapFile(std::move(file), framing, encodedAs, progress));
        return;
    }
    auto image = std::make_unique<TJPEGImage>();
    image->loadFromSource(std::move(file), progress, encodedAs);
    // Shown through its profile, as a BMP's is.
    if (!image->iccProfile().empty())
        image->setColourTransform(transformToSrgb(image->iccProfile(), progress));
    graphic_ = std::move(image);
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

void TPicture::releaseFile() noexcept
{
    if (!graphic_)
        return;
    try {
        static const auto released = std::make_shared<const ReleasedRows>();
        graphic_ = std::make_unique<TBitmap>(Bitmap().layout(), released);
    } catch (...) {
        // Out of memory: an empty holder holds no file either.
        graphic_.reset();
    }
}

}  // namespace quorvanel
