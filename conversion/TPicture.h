// The picture holder: at most one picture of one of the registered kinds. Loading replaces the picture
// only when the new one was read completely; a failed load leaves the previous picture in place.
#pragma once

#include <memory>
#include <string_view>

#include "conversion/TBitmap.h"
#include "conversion/TGraphic.h"

namespace quorvanel {

class TPicture {
public:
    TPicture() = default;

    // Picks the kind by the path's extension and reads the whole file. Throws EInvalidGraphic for an
    // unknown extension or a kind without pixels, EFOpenError, and whatever the kind's reader throws.
    void LoadFromFile(std::string_view path);

    // The held picture as a bitmap. A bitmap is returned as it is; a JPEG image is replaced by its
    // decoded bitmap; an empty holder gets the empty bitmap.
    [[nodiscard]] TBitmap& Bitmap();

private:
    std::unique_ptr<TGraphic> graphic_;
};

}  // namespace quorvanel
