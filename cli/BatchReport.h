// What a batch tells its user while the workers run: each failure as "quorvanel-convert: SOURCE: text."
// (and under -v each converted source) in the order of the sources, as soon as every source before it
// has finished, whatever order the conversions end in; and, when asked for, the progress line below
// them and the summary at the end. Thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/ProgressLine.h"
#include "cli/SourceConversion.h"

namespace quorvanel {

struct ReportSettings {
    std::optional<ProgressLine::Clock> progress;  // draws the status line, and the summary at the end
    ProgressLine::Columns columns = [] { return std::size_t{0}; };
    std::optional<int> verboseQuality;  // -v: a line for each source converted, at this quality
};

class BatchReport {
public:
    // `plan` is the batch's, in its order (the command line's, with walked folders' files in their
    // folder's place).
    BatchReport(std::ostream& err, const std::vector<PlannedSource>& plan, ReportSettings settings);

    // Source `index` finished so.
    void finished(std::size_t index, SourceOutcome outcome);

    // Gives the progress line's place to the summary; returns whether every source converted.
    [[nodiscard]] bool end();

private:
    [[nodiscard]] std::optional<std::string> lineFor(std::size_t index, const SourceOutcome& outcome) const;
    void print(const std::string& line);

    std::ostream& err_;
    const std::vector<PlannedSource>& plan_;
    std::optional<int> verboseQuality_;
    std::mutex lock_;
    std::vector<std::optional<std::string>> lines_;
    std::vector<bool> done_;
    BatchCounts counts_;
    std::size_t reported_ = 0;  // every source before this one has been reported
    std::optional<ProgressLine> progress_;
};

}  // namespace quorvanel
