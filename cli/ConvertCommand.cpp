#include "cli/ConvertCommand.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <stop_token>
#include <system_error>
#include <thread>

#include "cli/BatchPlan.h"
#include "cli/BatchReport.h"
#include "cli/BatchSources.h"
#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "cli/DestinationChecks.h"
#include "cli/PrintableNames.h"
#include "cli/ProcessStartup.h"
#include "cli/SourceConversion.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/MemoryBudget.h"
#include "conversion/model/Messages.h"
#include "conversion/model/ProcessorCount.h"
#include "conversion/model/WorkerPool.h"

namespace quorvanel {
namespace {

namespace text = commandMessages;

// Writes a text to standard output; false when it did not all get there.
bool printed(std::ostream& out, std::string_view what)
{
    out << what << std::flush;
    return static_cast<bool>(out);
}

int printOnly(const CommandStreams& streams, std::string_view what)
{
    if (printed(streams.out, what))
        return AllConverted;
    streams.err << text::programName << ": " << text::cannotWriteOutput << '\n';
    return SomeFailed;
}

bool writesStandardOutput(const CommandOptions& options)
{
    return options.output ? *options.output == standardStreamName : options.sources.front() == standardStreamName;
}

// Brings the progress line up to date with the pictures under way every `tick`, until it is destroyed.
class ProgressTicker {
public:
    ProgressTicker(BatchReport& report, std::chrono::milliseconds tick)
            : thread_([&report, tick](std::stop_token stop) {
                  std::mutex mutex;
                  std::condition_variable_any wake;
                  std::unique_lock lock(mutex);
                  // Wakes early only when asked to stop.
                  while (!wake.wait_for(lock, stop, tick, [&stop] { return stop.stop_requested(); }))
                      report.refresh();
              })
    { }

private:
    std::jthread thread_;  // asked to stop and joined on destruction
};

// -o names a terminal: it is refused as standard output on one is.
bool outputIsATerminal(const CommandOptions& options)
{
    return options.output && *options.output != standardStreamName && namesATerminal(*options.output);
}

// Converts the planned sources, `jobs` at a time, each failure reported in source order.
bool convertAll(const std::vector<PlannedSource>& plan, const CommandOptions& options, const CommandStreams& streams)
{
    ReportSettings settings;
    const bool showProgress = streams.errIsTerminal && !options.quiet && plan.size() > 1;
    if (showProgress)
        settings.progress = streams.now;
    settings.columns = streams.errColumns;
    settings.verbose = options.verbose;
    if (options.dryRun)
        settings.sizesOut = &streams.out;
    settings.stop = &stopSignalled();
    BatchReport report(streams.err, plan, std::move(settings));
    std::atomic<std::size_t> next{0};
    // The processors are shared among the sources converted at once.
    // (A walked folder may hold nothing to convert.)
    const auto atOnce = static_cast<unsigned>(std::clamp<std::size_t>(plan.size(), 1, options.jobs));
    const unsigned threadsPerSource = std::max(1u, usableProcessors() / atOnce);
    // The sources converted at once share the process's memory: one whose picture finds too little of
    // it left waits for the others to finish.
    MemoryBudget memory(processMemoryBudget());
    shareOneHeapUnderAddressLimit();
    {
        std::optional<ProgressTicker> ticker;
        try {
            if (showProgress && streams.progressTick.count() > 0)
                ticker.emplace(report, streams.progressTick);
        } catch (const std::system_error&) {
            // No thread for it: the line moves as sources finish.
        }
        runOnWorkers(atOnce, [&] {
            for (std::size_t i; !stopRequested() && (i = next++) < plan.size();) {
                // A stopping signal also stops the picture under way, between two of its rows.
                ConversionProgress progress(&stopSignalled(), &memory);
                report.started(i, progress);
                report.finished(i,
                                convertSource(plan[i], options, threadsPerSource, streams.in, streams.out, &progress));
            }
        });
    }
    return report.end();
}

int run(std::span<const std::string> arguments, const CommandStreams& streams)
{
    std::string problem;
    const auto options = parseCommandOptions(arguments, problem);
    if (!options) {
        streams.err << text::programName << ": " << printableText(problem) << '\n' << text::tryHelp << '\n';
        return UsageError;
    }
    if (options->help)
        return printOnly(streams, text::usage);
    if (options->version)
        return printOnly(streams, std::string(text::programName) + ' ' + QUORVANEL_VERSION + '\n');
    // A dry run writes no JPEG anywhere, so a terminal is as good a place for its lines as any.
    if (!options->dryRun &&
        ((streams.outIsTerminal && writesStandardOutput(*options)) || outputIsATerminal(*options))) {
        streams.err << text::programName << ": " << text::outputIsTerminal << '\n';
        return UsageError;
    }

    if (options->outputFolder) {
        if (const auto reason = unusableFolder(*options->outputFolder)) {
            streams.err << text::programName << ": " << printableName(*options->outputFolder) << ": "
                        << text::outputFolderUnusable << " (" << *reason << ")\n";
            return SomeFailed;
        }
    }

    BatchOutput output{options->output, options->outputFolder};
    if (!output.file && options->sources.front() == standardStreamName)
        output.file = std::string(standardStreamName);
    const std::vector<PlannedSource> plan = planBatch(gatherSources(options->sources, options->recursive), output);
    if (streams.planned)
        streams.planned();
    return convertAll(plan, *options, streams) ? AllConverted : SomeFailed;
}

}  // namespace

int runConvertCommand(std::span<const std::string> arguments, const CommandStreams& streams)
{
    try {
        return run(arguments, streams);
    } catch (const std::bad_alloc&) {
        // Only before the batch starts: the conversions report their own.
        streams.err << text::programName << ": " << displayText(messages::outOfMemory) << '\n';
        return SomeFailed;
    }
}

int runConvertCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err)
{
    std::istringstream nothing;
    return runConvertCommand(arguments, CommandStreams{nothing, out, err});
}

}  // namespace quorvanel
