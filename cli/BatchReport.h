// What a batch tells its user while the workers run: each failure as "quorvanel-convert: SOURCE: text."
// in the order of the sources, as soon as every source before it has finished, whatever order the
// conversions end in; and, when asked for, the progress line below them. Thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ProgressLine.h"
#include "cli/SourceConversion.h"

namespace quorvanel {

class BatchReport {
public:
    // `sources` are the batch's, in its order (the command line's, with walked folders' files in their
    // folder's place); `progress` draws the status line on `err`.
    BatchReport(std::ostream& err, const std::vector<std::string>& sources, std::optional<ProgressLine::Clock> progress);

    // Source `index` is under way, its work counted in `progress` until it finishes.
    void started(std::size_t index, const ConversionProgress& progress);
    // Source `index` finished so.
    void finished(std::size_t index, SourceOutcome outcome);
    // Redraws the progress line with the pictures under way.
    void refresh();

    // Clears the progress line; returns whether every source converted.
    [[nodiscard]] bool end();

private:
    std::ostream& err_;
    const std::vector<std::string>& sources_;
    std::mutex lock_;
    std::vector<std::optional<std::string>> failures_;
    std::vector<bool> done_;
    std::size_t finishedCount_ = 0;
    std::size_t skippedCount_ = 0;
    std::size_t reported_ = 0;  // every source before this one has been reported
    bool allConverted_ = true;
    std::optional<ProgressLine> progress_;
    std::map<std::size_t, const ConversionProgress*> underWay_;
};

}  // namespace quorvanel
