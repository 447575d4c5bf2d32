// The two rules that read a path as text: its picture extension and the destination proposed for it.
// Paths are bytes as given; "\", ":" and "/" all end a folder or drive part.
#pragma once

#include <string>
#include <string_view>

namespace quorvanel {

// The characters after the last "." of the path, provided no delimiter follows that "."; otherwise
// the empty text. Case is kept.
[[nodiscard]] std::string_view pictureExtension(std::string_view path);

// The path with its extension replaced by ".jpg", or ".jpg" appended when it has none.
[[nodiscard]] std::string derivedDestination(std::string_view path);

}  // namespace quorvanel
