// A BMP file read completely: what the BMP reader decodes itself, the JPEG or PNG stream a BMP file may
// carry as its pixels, and its embedded colour profile. The reader (conversion/bmp/) knows neither of
// those other formats nor colour management; this is where they meet, above the libraries that do.
#pragma once

#include <memory>
#include <optional>

#include "conversion/bmp/BitmapHeaders.h"
#include "conversion/model/ByteSource.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/JpegSettings.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel {

// Throws what the reader and the decoders throw: EReadError, EInvalidGraphic (also for an embedded
// stream whose picture is not the size the headers give), EJPEG, EOutOfMemory. A picture read to be
// encoded as `encodedAs` says is refused, when its pixels are coded, before they are decoded if the
// encoder cannot take its size (EJPEG, as the encoder would), and the encoder's memory for the whole
// picture counts in the guard against decompression bombs. A picture decoded into a raster now counts
// its decoding in `progress` (ConversionStopped when a stop is asked for meanwhile), and expects the
// encoder's reading of the same rows after it.
[[nodiscard]] TBitmap readBitmapFile(std::shared_ptr<const ByteSource> file,
                                     FileFraming framing = FileFraming::FileHeader,
                                     const std::optional<JpegSettings>& encodedAs = std::nullopt,
                                     ConversionProgress* progress = nullptr);

}  // namespace quorvanel
