// The picture holder: at most one picture of one of the registered kinds. Loading replaces the picture
// only when the new one was read; a failed load leaves the previous picture in place. A picture keeps
// its file open and reads its pixels from it when they are needed (an uncompressed bitmap's rows, a
// JPEG's scans), so holding one costs little, until releaseFile() lets go of the file.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "conversion/PictureKinds.h"
#include "conversion/files/FileLocation.h"
#include "conversion/model/ByteSource.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/JpegSettings.h"
#include "conversion/model/TBitmap.h"
#include "conversion/model/TGraphic.h"

namespace quorvanel {

class TPicture {
public:
    TPicture() = default;

    // Picks the kind by the path's extension and reads the picture from the file. Throws EInvalidGraphic
    // for an unknown extension or a kind without pixels, EFOpenError, and whatever the kind's reader
    // throws. A file below a walked folder is opened as FileLocation says. A picture loaded to be encoded
    // says how (`encodedAs`): its cost is then counted with the encoder's (see readBitmapFile). A picture
    // decoded into a raster while it loads counts its rows in `progress` and stops with ConversionStopped
    // when asked to.
    void LoadFromFile(const FileLocation& file, const std::optional<JpegSettings>& encodedAs = std::nullopt,
                      ConversionProgress* progress = nullptr);

    // Reads a picture from bytes that came with no name (standard input), its kind told by its first
    // bytes: "BM" (or "BA", an OS/2 bitmap array) a bitmap, FF D8 a JPEG. Anything else is
    // EInvalidGraphic "Bitmap image is not valid".
    void loadFromData(std::shared_ptr<const ByteSource> bytes,
                      const std::optional<JpegSettings>& encodedAs = std::nullopt,
                      ConversionProgress* progress = nullptr);

    // The held picture as a bitmap. A bitmap is returned as it is; a JPEG source is replaced by its
    // bitmap; an empty holder gets the empty bitmap.
    [[nodiscard]] TBitmap& Bitmap();

    // Closes the file the picture was read from, when nothing will read its pixels again. The holder
    // keeps a bitmap of the picture's size and form whose rows fail with EReadError when read (or, when
    // not even that can be had, the empty bitmap).
    void releaseFile() noexcept;

private:
    std::unique_ptr<TGraphic> graphic_;
};

}  // namespace quorvanel
