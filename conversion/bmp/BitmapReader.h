// Reads a Windows BMP file into a TBitmap.
#pragma once

#include <memory>

#include "conversion/ByteSource.h"
#include "conversion/TBitmap.h"

namespace quorvanel {

// Throws EReadError, EInvalidGraphic or EOutOfMemory. An uncompressed picture keeps `file` and reads its
// rows from it when they are asked for; a run-length one is decoded now.
[[nodiscard]] TBitmap readBitmap(std::shared_ptr<const ByteSource> file);

}  // namespace quorvanel
