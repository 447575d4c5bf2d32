// Turns a bitmap of the conversion library into a QImage for display, so that the open dialog's
// preview shows the very pixels a conversion would encode. The image is for looking at only: a
// picture larger than the limit is sampled down (nearest pixel) instead of expanded in full.
#pragma once

#include <QImage>
#include <QSize>

class QScreen;

#include "conversion/model/ConversionProgress.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel {

// The largest image that bitmapImage() builds; a bitmap beyond it keeps its proportions within it.
inline constexpr QSize bitmapImageLimit{4096, 4096};

// The image size that fits `screen` (in its device pixels), no larger than bitmapImageLimit: a picture
// shown on that screen is sampled no larger than it can show. bitmapImageLimit without a screen.
[[nodiscard]] QSize screenImageLimit(const QScreen* screen);

// A null image for the empty bitmap, or when the memory for the image cannot be had. Throws what reading
// the bitmap's rows fails with (EReadError for a source file that shrank), and ConversionStopped at the
// next row once `progress` asks for a stop.
[[nodiscard]] QImage bitmapImage(const TBitmap& bitmap, QSize limit = bitmapImageLimit,
                                 const ConversionProgress* progress = nullptr);

}  // namespace quorvanel
