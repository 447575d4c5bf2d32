// A path's steps, as the text says them, for paths below a folder that is entered through no link, so
// that each ".." is the folder above.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvanel {

// `path` with "." and empty components dropped and each ".." taking back the component before it,
// joined by "/"; nothing when a ".." would climb above where the path starts. A component ends at any
// of `separators` ("/"; on Windows "/\\" as well).
[[nodiscard]] std::optional<std::string> normalisedPath(std::string_view path, std::string_view separators);

// The folder part of a normalised path: "" for a name at the top.
[[nodiscard]] std::string folderPart(const std::string& normalised);

}  // namespace quorvanel
