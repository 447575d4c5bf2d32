#include "cli/ConvertCommand.h"

#include <algorithm>
#include <atomic>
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
#include "cli/ProcessStartup.h"
#include "cli/SourceConversion.h"
#include "cli/WorkerPool.h"
#include "conversion/Exceptions.h"
#include "conversion/Messages.h"
#include "conversion/ProcessorCount.h"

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
    {
    }

private:
    std::jthread thread_;  // asked to stop and joined on destruction
};

// Converts the planned sources, `jobs` at a time, each failure reported in source order.
bool convertAll(const std::vector<PlannedSource>& plan, const CommandOptions& options, const CommandStreams& streams)
{
    std::vector<std::string> sources;
    sources.reserve(plan.size());
    for (const PlannedSource& planned : plan)
        sources.push_back(planned.source);
    const bool showProgress = streams.errIsTerminal && !options.quiet && sources.size() > 1;
    BatchReport report(streams.err, sources, showProgress ? std::optional(streams.now) : std::nullopt);
    std::atomic<std::size_t> next{0};
    // The processors are shared among the sources converted at once.
    // (A walked folder may hold nothing to convert.)
    const auto atOnce = static_cast<unsigned>(std::clamp<std::size_t>(plan.size(), 1, options.jobs));
    const unsigned threadsPerSource = std::max(1u, usableProcessors() / atOnce);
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
                ConversionProgress progress(&stopSignalled());
                report.started(i, progress);
                report.finished(
                    i, convertSource(plan[i], options, threadsPerSource, streams.in, streams.out, &progress));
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
        streams.err << text::programName << ": " << problem << "\n\n" << text::usage;
        return UsageError;
    }
    if (options->help)
        return printOnly(streams, text::usage);
    if (options->version)
        return printOnly(streams, std::string(text::programName) + ' ' + QUORVANEL_VERSION + '\n');
    if (streams.outIsTerminal && writesStandardOutput(*options)) {
        streams.err << text::programName << ": " << text::outputIsTerminal << '\n';
        return UsageError;
    }

    BatchOutput output{options->output, options->outputFolder};
    if (!output.file && options->sources.front() == standardStreamName)
        output.file = std::string(standardStreamName);
    const std::vector<PlannedSource> plan = planBatch(gatherSources(options->sources, options->recursive), output);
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
