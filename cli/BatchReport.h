// What a batch tells its user while the workers run: each failure as "quorvanel-convert: SOURCE: text."
// (and under -v each converted source) in the order of the sources, as soon as every source before it
// has finished, whatever order the conversions end in; and, when asked for, the progress line below
// them and the summary at the end. Under -n each converted source's size goes to standard output, in
// the same order. Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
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
    bool verbose = false;              // -v: a line for each source converted, with the quality it took
    std::ostream* sizesOut = nullptr;  // -n: each converted source's size and quality, printed here
    // Once set (by a stopping signal), failures are no longer reported, nor the progress line and the
    // summary: they follow from the stop. A source that converted all the same is reported as ever.
    const std::atomic<bool>* stop = nullptr;
};

class BatchReport {
public:
    // `plan` is the batch's, in its order (the command line's, with walked folders' files in their
    // folder's place).
    BatchReport(std::ostream& err, const std::vector<PlannedSource>& plan, ReportSettings settings);

    // Source `index` is under way, its work counted in `progress` until it finishes.
    void started(std::size_t index, const ConversionProgress& progress);
    // Source `index` finished so.
    void finished(std::size_t index, SourceOutcome outcome);
    // Redraws the progress line with the pictures under way.
    void refresh();

    // Gives the progress line's place to the summary; returns whether every source converted.
    [[nodiscard]] bool end();

private:
    [[nodiscard]] std::optional<std::string> lineFor(std::size_t index, const SourceOutcome& outcome) const;
    void print(const std::string& line);
    [[nodiscard]] bool stopped() const noexcept { return stop_ && stop_->load(std::memory_order_relaxed); }

    std::ostream& err_;
    const std::vector<PlannedSource>& plan_;
    bool verbose_ = false;
    const std::atomic<bool>* stop_;
    std::mutex lock_;
    std::vector<std::optional<std::string>> lines_;
    std::ostream* sizesOut_;
    std::vector<std::optional<std::string>> sizeLines_;
    std::vector<bool> done_;
    BatchCounts counts_;
    std::size_t reported_ = 0;  // every source before this one has been reported
    std::optional<ProgressLine> progress_;
    std::map<std::size_t, const ConversionProgress*> underWay_;
};

}  // namespace quorvanel
