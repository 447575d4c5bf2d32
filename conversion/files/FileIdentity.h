// Tells whether two locations name one file, whatever their texts ("./a.bmp", links, hard links), each
// reached as FileLocation says.
#pragma once

#include "conversion/files/FileLocation.h"

namespace quorvanel {

// True when both locations lead to a file and it is the same file.
[[nodiscard]] bool sameExistingFile(const FileLocation& first, const FileLocation& second);

}  // namespace quorvanel
