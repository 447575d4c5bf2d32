// Reads a Windows BMP file held whole in memory into a TBitmap.
#pragma once

#include <memory>

#include "conversion/ByteBuffer.h"
#include "conversion/TBitmap.h"

namespace quorvanel {

// Throws EReadError, EInvalidGraphic or EOutOfMemory. Uncompressed pictures keep pointing into `file`.
[[nodiscard]] TBitmap readBitmap(std::shared_ptr<const ByteBuffer> file);

}  // namespace quorvanel
