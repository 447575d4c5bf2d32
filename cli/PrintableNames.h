// Names as the command line prints them: a file name may hold control characters or bytes that are
// not UTF-8, which printed raw could move the cursor, break "one line per source" or garble the
// terminal. Such a name is quoted as GNU ls quotes it for a shell, 'a'$'\n''b', so that it can be
// told apart and pasted back; a name without them is printed as it is.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvanel {

// The name as it is, or quoted when it holds a control character or is not valid UTF-8.
[[nodiscard]] std::string printableName(std::string_view name);

// A message that may hold names: each run of control characters or invalid bytes that is left in it
// is written as $'...' escapes, so that the message stays one line whatever it holds.
[[nodiscard]] std::string printableText(std::string_view text);

// A message about these files: each of the names in it quoted, the rest made printable.
[[nodiscard]] std::string printableMessage(std::string_view text, std::initializer_list<std::string_view> names);

}  // namespace quorvanel
