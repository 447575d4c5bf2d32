// Tells whether two paths name one file, whatever their texts ("./a.bmp", links, hard links).
#pragma once

#include <string_view>

namespace quorvanel {

// True when both paths exist and are the same file.
[[nodiscard]] bool sameExistingFile(std::string_view first, std::string_view second);

}  // namespace quorvanel
