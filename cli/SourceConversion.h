// Converts one source of a batch to its destination, files or the standard streams, and turns
// whatever that throws into the source's failure text: nothing a conversion does can end a worker.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/BatchPlan.h"
#include "conversion/Conversion.h"

namespace quorvanel {

struct CommandOptions;

// How one source of a batch ended.
struct SourceOutcome {
    bool skipped = false;                // -u found its destination up to date
    std::optional<std::string> failure;  // the failure text (as the window's error box says it, before
                                         // the final period), or nothing when it converted
    std::uint64_t bytesWritten = 0;      // the JPEG's size, when it converted (written or, under -n, not)
    int quality = 0;                     // the quality it was encoded at
    std::optional<std::string> chosenSampling = std::nullopt;  // "2x2" or "1x1", when --sample=auto chose it
};

// Converts the source with the command's options, encoded on up to `threads` threads, its work counted
// in `progress` (which can stop it); under -u skips it when its destination is up to date. Standard
// input is read from `in`, standard output written to `out`; -u and -p concern files only. Under -n
// the JPEG is encoded in memory, its size counted, and nothing is written: no destination, no folder
// below -d, nothing on `out`.
[[nodiscard]] SourceOutcome convertSource(const PlannedSource& planned, const CommandOptions& options, unsigned threads,
                                          std::istream& in, std::ostream& out, ConversionProgress* progress = nullptr);

// Runs `attempt`; the text of what it threw, or nothing. Our failures give their message,
// std::bad_alloc "Out of memory", another std::exception its what().
[[nodiscard]] std::optional<std::string> failureText(const std::function<void()>& attempt);

}  // namespace quorvanel
