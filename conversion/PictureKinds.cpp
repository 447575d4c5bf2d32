#include "conversion/PictureKinds.h"

#include <algorithm>
#include <array>

namespace quorvanel {
namespace {

constexpr std::array kinds{
    PictureKind{"wmf", GraphicClass::Metafile, "Metafiles"},
    PictureKind{"emf", GraphicClass::Metafile, "Enhanced Metafiles"},
    PictureKind{"ico", GraphicClass::Icon, "Icons"},
    PictureKind{"bmp", GraphicClass::Bitmap, "Bitmaps"},
    PictureKind{"dib", GraphicClass::Bitmap, "Bitmaps"},
    PictureKind{"jpeg", GraphicClass::JpegImage, "JPEG Image File"},
    PictureKind{"jpg", GraphicClass::JpegImage, "JPEG Image File"},
};

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<PictureKind> findPictureKind(std::string_view extension)
{
    const auto matches = [extension](const PictureKind& kind) {
        return std::ranges::equal(extension, kind.extension, [](char a, char b) { return asciiLower(a) == b; });
    };
    const auto found = std::ranges::find_if(kinds, matches);
    if (found == kinds.end())
        return std::nullopt;
    return *found;
}

}  // namespace quorvanel
