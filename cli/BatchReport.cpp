/*
 * Gathers the outcomes of sources that finish in any order and writes their lines in the plan's
 * order. A source goes through started and then finished with the same index; finished stores its
 * text under that index and prints whatever run of finished sources now starts at reported_. The
 * public methods take lock_, while lineFor and print are called by finished with it already held
 * and must not take it again. The plan and the streams are not copied, so they must outlive the
 * report.
 */
#include "cli/BatchReport.h"

#include "cli/CommandMessages.h"
#include "cli/PrintableNames.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/MessageFormat.h"

namespace quorvanel {

BatchReport::BatchReport(std::ostream& err, const std::vector<PlannedSource>& plan, ReportSettings settings)
        : err_(err), plan_(plan), verbose_(settings.verbose), stop_(settings.stop), lines_(plan.size()),
          sizesOut_(settings.sizesOut), sizeLines_(plan.size()), done_(plan.size(), false)
{
    if (settings.progress)
        progress_.emplace(err, plan.size(), std::move(*settings.progress), std::move(settings.columns));
}

std::optional<std::string> BatchReport::lineFor(std::size_t index, const SourceOutcome& outcome) const
{
    const PlannedSource& planned = plan_[index];
    const std::string start = std::string(commandMessages::programName) + ": ";
    // A failure gives a line with or without -v; a skipped source gives none, and shows only in
    // the counts.
    if (outcome.failure)
        return start + printableName(planned.source.shown) + ": " +
               printableMessage(displayText(*outcome.failure), {planned.source.shown, planned.destination.shown});
    if (!verbose_ || outcome.skipped)
        return std::nullopt;
    const std::string source = printableName(planned.source.shown);
    const std::string destination = printableName(planned.destination.shown);
    const std::string quality = std::to_string(outcome.quality);
    const std::string bytes = std::to_string(outcome.bytesWritten);
    if (outcome.chosenSampling)
        return start + formatMessage(sizesOut_ ? commandMessages::wouldWriteVerboseSampling
                                               : commandMessages::convertedVerboseSampling,
                                     {source, destination, quality, *outcome.chosenSampling, bytes});
    return start + formatMessage(sizesOut_ ? commandMessages::wouldWriteVerbose : commandMessages::convertedVerbose,
                                 {source, destination, quality, bytes});
}

void BatchReport::started(std::size_t index, const ConversionProgress& progress)
{
    const std::lock_guard guard(lock_);
    // Only the address is kept, so the progress object must stay alive until finished erases the
    // entry.
    underWay_[index] = &progress;
}

void BatchReport::refresh()
{
    const std::lock_guard guard(lock_);
    // Fractions of a picture add up: two sources at 0.5 and 0.25 count as 0.75 of a picture beyond
    // those in counts_.
    double underWay = 0;
    for (const auto& [index, progress] : underWay_)
        underWay += progress->fraction();
    if (progress_ && !stopped())
        progress_->update(counts_, underWay);
}

void BatchReport::finished(std::size_t index, SourceOutcome outcome)
{
    const std::lock_guard guard(lock_);
    underWay_.erase(index);
    // After a stop a failure gets no line, but it is still marked done and counted below, so it
    // neither holds back later sources nor lets end() return true.
    if (!outcome.failure || !stopped())
        lines_[index] = lineFor(index, outcome);
    if (sizesOut_ && !outcome.failure && !outcome.skipped)
        sizeLines_[index] = formatMessage(commandMessages::dryRunSize,
                                          {printableName(plan_[index].source.shown),
                                           std::to_string(outcome.bytesWritten), std::to_string(outcome.quality)});
    done_[index] = true;
    if (outcome.failure)
        ++counts_.failed;
    else if (outcome.skipped)
        ++counts_.skipped;
    else
        ++counts_.converted;
    // With three sources ending in the order 2, 0, 1: the first call prints nothing, the second
    // prints source 0, the third prints 1 and then 2.
    for (; reported_ < plan_.size() && done_[reported_]; ++reported_) {
        if (const auto& line = lines_[reported_])
            print(*line);
        if (const auto& line = sizeLines_[reported_])
            *sizesOut_ << *line << '\n' << std::flush;
    }
    if (progress_ && !stopped())
        progress_->update(counts_);
}

void BatchReport::print(const std::string& line)
{
    if (progress_)
        progress_->printAbove(line);
    else
        err_ << line << '\n' << std::flush;
}

bool BatchReport::end()
{
    const std::lock_guard guard(lock_);
    if (progress_ && !stopped())
        progress_->finish(counts_);
    return counts_.failed == 0;
}

}  // namespace quorvanel
