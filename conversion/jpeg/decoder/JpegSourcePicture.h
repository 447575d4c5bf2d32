// A .jpg or .jpeg source as a picture: its file, the bitmap of the picture as viewers show it (turned as
// its EXIF orientation says), the profile it embeds and the EXIF, XMP and comments a file written from it
// keeps. It is the picture kind for JPEG sources, as TBitmap is for BMP files; encoding is TJPEGImage's
// job, which takes the bitmap like any other.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/model/ByteSource.h"
#include "conversion/model/ColourTransform.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/JpegSettings.h"
#include "conversion/model/TBitmap.h"
#include "conversion/model/TGraphic.h"

namespace quorvanel {

class JpegSourcePicture final : public TGraphic {
public:
    // Loads `file`: reads its header and makes the bitmap. One shown in its stored row order decodes its
    // rows from the file when they are read (damage further on is found then), as does one shown upside
    // down when the file can be read again (a band at a time from the bottom); one turned otherwise is
    // decoded now, whole, counting its rows in `progress` (ConversionStopped when a stop is asked for
    // meanwhile). The bitmap carries the EXIF, XMP and comments that a file written from it keeps
    // (JpegSettings::carryMetadata). Throws EJPEG for data the library refuses, EReadError for a file
    // that ends early, EOutOfMemory. Once the header is read, what decoding the picture (and encoding it
    // as `encodedAs` says, when given) will hold for the whole picture is held from `progress`'s memory
    // budget.
    explicit JpegSourcePicture(std::shared_ptr<const ByteSource> file, ConversionProgress* progress = nullptr,
                               const std::optional<JpegSettings>& encodedAs = std::nullopt);

    // The picture as it is shown, its rows read from the file (or the raster decoded at loading).
    [[nodiscard]] const TBitmap& bitmap() const { return bitmap_; }
    // The file the picture was loaded from.
    [[nodiscard]] const std::shared_ptr<const ByteSource>& file() const { return file_; }
    // The file's embedded ICC profile; empty when it has none.
    [[nodiscard]] const std::vector<std::uint8_t>& iccProfile() const { return iccProfile_; }
    // The conversion of the picture's colours to sRGB (from its profile), for its bitmap.
    void setColourTransform(std::shared_ptr<const ColourTransform> transform);

    [[nodiscard]] std::uint32_t Width() const override { return bitmap_.Width(); }
    [[nodiscard]] std::uint32_t Height() const override { return bitmap_.Height(); }
    [[nodiscard]] const TBitmap* shownBitmap() const override { return &bitmap_; }

private:
    std::shared_ptr<const ByteSource> file_;
    TBitmap bitmap_;
    std::vector<std::uint8_t> iccProfile_;
};

}  // namespace quorvanel
