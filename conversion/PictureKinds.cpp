#include "conversion/PictureKinds.h"

#include <algorithm>
#include <utility>

#include "conversion/BitmapFile.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/jpeg/decoder/JpegSourcePicture.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel {
namespace {

std::unique_ptr<TGraphic> loadBitmap(std::shared_ptr<const ByteSource> file,
                                     const std::optional<JpegSettings>& encodedAs, ConversionProgress* progress)
{
    return std::make_unique<TBitmap>(readBitmapFile(std::move(file), FileFraming::FileHeader, encodedAs, progress));
}

// A .dib may be a packed DIB, as the clipboard writes it: no file header.
std::unique_ptr<TGraphic> loadDib(std::shared_ptr<const ByteSource> file, const std::optional<JpegSettings>& encodedAs,
                                  ConversionProgress* progress)
{
    return std::make_unique<TBitmap>(
        readBitmapFile(std::move(file), FileFraming::FileHeaderOrPacked, encodedAs, progress));
}

// A JPEG source is decoded a row at a time as it is encoded, or whole when it is shown turned, within the
// bound the decoder puts on a picture's claim: it has no raster to guard. It holds its picture's memory
// from the budget once its header is read, as the BMP reader does.
std::unique_ptr<TGraphic> loadJpegSource(std::shared_ptr<const ByteSource> file,
                                         const std::optional<JpegSettings>& encodedAs, ConversionProgress* progress)
{
    auto picture = std::make_unique<JpegSourcePicture>(std::move(file), progress, encodedAs);
    // Shown through its profile, as a BMP's is.
    if (!picture->iccProfile().empty())
        picture->setColourTransform(transformToSrgb(picture->iccProfile(), progress));
    return picture;
}

constexpr std::array<std::uint8_t, 2> signature(std::uint8_t first, std::uint8_t second)
{
    return {first, second};
}

// "BA" is an OS/2 bitmap array; FF D8 opens every JPEG file.
constexpr std::array kinds{
    PictureKind{"wmf", GraphicClass::Metafile, "Metafiles"},
    PictureKind{"emf", GraphicClass::Metafile, "Enhanced Metafiles"},
    PictureKind{"ico", GraphicClass::Icon, "Icons"},
    PictureKind{"bmp", GraphicClass::Bitmap, "Bitmaps", loadBitmap, {signature('B', 'M'), signature('B', 'A')}},
    PictureKind{"dib", GraphicClass::Bitmap, "Bitmaps", loadDib},
    PictureKind{"jpeg", GraphicClass::JpegImage, "JPEG Image File", loadJpegSource, {signature(0xFF, 0xD8)}},
    PictureKind{"jpg", GraphicClass::JpegImage, "JPEG Image File", loadJpegSource},
};

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::optional<PictureKind> firstKind(const auto& matches)
{
    const auto found = std::ranges::find_if(kinds, matches);
    if (found == kinds.end())
        return std::nullopt;
    return *found;
}

}  // namespace

std::optional<PictureKind> findPictureKind(std::string_view extension)
{
    return firstKind([extension](const PictureKind& kind) {
        return std::ranges::equal(extension, kind.extension, [](char a, char b) { return asciiLower(a) == b; });
    });
}

std::optional<PictureKind> findPictureKindOfData(std::array<std::uint8_t, 2> start)
{
    if (start == noSignature)
        return std::nullopt;
    return firstKind([start](const PictureKind& kind) {
        return kind.load && std::ranges::find(kind.signatures, start) != kind.signatures.end();
    });
}

}  // namespace quorvanel
