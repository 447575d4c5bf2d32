// Fills the "%s" and "%d" markers of a message text, left to right, in one pass, so that a value that
// itself holds a "%" (a path) is never taken for a marker.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvanel {

// Markers beyond the values given stay as they are.
[[nodiscard]] std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace quorvanel
