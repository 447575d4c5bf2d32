#include "cli/BatchReport.h"

#include "cli/CommandMessages.h"
#include "conversion/Exceptions.h"

namespace quorvanel {

BatchReport::BatchReport(std::ostream& err, const std::vector<std::string>& sources,
                         std::optional<ProgressLine::Clock> progress)
    : err_(err), sources_(sources), failures_(sources.size()), done_(sources.size(), false)
{
    if (progress)
        progress_.emplace(err, sources.size(), std::move(*progress));
}

void BatchReport::started(std::size_t index, const ConversionProgress& progress)
{
    const std::lock_guard guard(lock_);
    underWay_[index] = &progress;
}

void BatchReport::refresh()
{
    const std::lock_guard guard(lock_);
    double underWay = 0;
    for (const auto& [index, progress] : underWay_)
        underWay += progress->fraction();
    if (progress_)
        progress_->update(finishedCount_, skippedCount_, underWay);
}

void BatchReport::finished(std::size_t index, SourceOutcome outcome)
{
    const std::lock_guard guard(lock_);
    underWay_.erase(index);
    failures_[index] = std::move(outcome.failure);
    done_[index] = true;
    ++finishedCount_;
    if (outcome.skipped)
        ++skippedCount_;
    for (; reported_ < sources_.size() && done_[reported_]; ++reported_) {
        const auto& text = failures_[reported_];
        if (!text)
            continue;
        allConverted_ = false;
        const std::string line = std::string(commandMessages::programName) + ": " + sources_[reported_] + ": " +
                                 displayText(*text);
        if (progress_)
            progress_->printAbove(line);
        else
            err_ << line << '\n' << std::flush;
    }
    if (progress_)
        progress_->update(finishedCount_, skippedCount_);
}

bool BatchReport::end()
{
    const std::lock_guard guard(lock_);
    if (progress_)
        progress_->clear();
    return allConverted_;
}

}  // namespace quorvanel
