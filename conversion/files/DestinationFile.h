// Replaces a file's contents all at once: the bytes go to a new temporary file in the destination's
// folder, which is renamed over the destination only when every byte is written and the file closed.
// A failure removes the temporary file and leaves any earlier destination exactly as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvanel {

// Throws EFCreateError naming `destination` as passed when the file cannot be created or replaced
// (missing or unwritable folder, a folder in its place, a read-only file), and EWriteError when the
// bytes cannot all be written (a full disk).
void replaceFileContents(std::string_view destination, std::span<const std::uint8_t> bytes);

}  // namespace quorvanel
