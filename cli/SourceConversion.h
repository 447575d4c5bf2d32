// Converts one source of a batch to its destination, files or the standard streams, and turns
// whatever that throws into the source's failure text: nothing a conversion does can end a worker.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/BatchPlan.h"
#include "conversion/TBitmap.h"

namespace quorvanel {

// The source's failure text (as the window's error box says it, before the final period), or nothing
// when it converted, encoded on up to `threads` threads with transparency flattened onto `background`.
// Standard input is read from `in`, standard output written to `out`.
[[nodiscard]] std::optional<std::string> convertSource(const PlannedSource& planned, int quality, unsigned threads,
                                                       Colour background, std::istream& in, std::ostream& out);

// Runs `attempt`; the text of what it threw, or nothing. Our failures give their message,
// std::bad_alloc "Out of memory", another std::exception its what().
[[nodiscard]] std::optional<std::string> failureText(const std::function<void()>& attempt);

}  // namespace quorvanel
