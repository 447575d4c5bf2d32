// Windows only: the program holds text as UTF-8 and the Windows API takes and gives UTF-16. Bytes that
// are not UTF-8 (or UTF-16 halves that do not pair) become U+FFFD, as the system's own conversions do;
// a text longer than the API takes (2^31 units) converts to nothing.
#pragma once

#include <string>
#include <string_view>

namespace quorvanel {

[[nodiscard]] std::wstring wideOf(std::string_view text);
[[nodiscard]] std::string utf8Of(std::wstring_view text);

}  // namespace quorvanel
