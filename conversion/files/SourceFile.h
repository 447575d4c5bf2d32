// Reads a source picture file whole into memory of our own.
#pragma once

#include <memory>
#include <string_view>

#include "conversion/ByteBuffer.h"

namespace quorvanel {

// Only regular files are read: a folder, a FIFO or a device fails with EFOpenError like a missing
// file, and opening never blocks. A read error is EReadError. A file that shrinks while it is read
// gives the bytes that were there.
[[nodiscard]] std::shared_ptr<const ByteBuffer> readSourceFile(std::string_view path);

}  // namespace quorvanel
