// A source file once opened, the same on every system: a ByteSource over the file, of the size it had
// then, read at offsets by the system's own call (readSomeAt), which any number of threads may make.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "conversion/files/FileDescriptor.h"
#include "conversion/model/ByteSource.h"

namespace quorvanel {

// Reads up to into.size() bytes of `file` at `offset`: how many it read, 0 at the file's end, -1 for a
// read error. Each system's own (SourceFile.cpp, SourceFileWindows.cpp).
[[nodiscard]] std::int64_t readSomeAt(const FileDescriptor& file, std::uint64_t offset,
                                      std::span<std::uint8_t> into) noexcept;

// The source over `file`, an opened regular file of `size` bytes. Throws EOutOfMemory.
[[nodiscard]] std::shared_ptr<const ByteSource> sourceOverFile(FileDescriptor file, std::uint64_t size);

}  // namespace quorvanel
