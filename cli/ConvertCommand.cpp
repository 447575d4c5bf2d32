#include "cli/ConvertCommand.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Exceptions.h"
#include "conversion/Messages.h"
#include "conversion/PathRules.h"
#include "conversion/ProcessorCount.h"
#include "conversion/TPicture.h"

namespace quorvanel {
namespace {

constexpr std::string_view programName = "quorvanel-convert";
constexpr int defaultQuality = 60;
constexpr int maxJobs = 1024;

constexpr std::string_view usageText =
    "Usage: quorvanel-convert [-q QUALITY] [-o DEST] [-j JOBS] SOURCE...\n"
    "Converts Windows bitmap files to baseline JPEG files.\n"
    "\n"
    "  -q QUALITY  JPEG quality from 1 to 100 (default 60)\n"
    "  -o DEST     destination file; only with a single SOURCE\n"
    "              (otherwise each SOURCE.bmp becomes SOURCE.jpg beside it)\n"
    "  -j JOBS     how many sources to convert at once (default: the number of processors)\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when every source converted, 1 when any failed, 2 for a usage error.\n";

struct Options {
    int quality = defaultQuality;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::optional<std::string> destination;
    std::vector<std::string> sources;
    bool help = false;
    bool version = false;
};

// A whole decimal number from `lowest` to `highest`, nothing else.
std::optional<int> parseNumber(std::string_view text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Returns the options, or the reason the command line is unusable.
std::optional<Options> parseArguments(std::span<const std::string> arguments, std::string& problem)
{
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.sources.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "-q" || argument == "-o" || argument == "-j") {
            if (i + 1 == arguments.size()) {
                problem = "option " + argument + " needs a value";
                return std::nullopt;
            }
            const std::string& value = arguments[++i];
            if (argument == "-o") {
                options.destination = value;
            } else if (argument == "-q") {
                const auto quality = parseNumber(value, 1, 100);
                if (!quality) {
                    problem = "quality must be a whole number from 1 to 100, not '" + value + "'";
                    return std::nullopt;
                }
                options.quality = *quality;
            } else {
                const auto jobs = parseNumber(value, 1, maxJobs);
                if (!jobs) {
                    problem = "jobs must be a whole number from 1 to " + std::to_string(maxJobs) + ", not '" + value + "'";
                    return std::nullopt;
                }
                options.jobs = static_cast<unsigned>(*jobs);
            }
        } else {
            problem = "unknown option " + argument;
            return std::nullopt;
        }
    }
    if (options.help || options.version)
        return options;
    if (options.sources.empty()) {
        problem = "no source file given";
        return std::nullopt;
    }
    if (options.destination && options.sources.size() > 1) {
        problem = "-o can only be used with a single source";
        return std::nullopt;
    }
    return options;
}

// Converts one source on up to `threads` threads; returns the message of its failure, if it failed.
std::optional<std::string> convertOne(const std::string& source, const std::string& destination, int quality,
                                      unsigned threads)
{
    try {
        TPicture holder;
        convertirBMPJPEG(holder, source, destination, quality, threads);
        return std::nullopt;
    } catch (const Exception& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        return std::string(messages::outOfMemory);
    } catch (const std::exception& error) {  // nothing may end a worker thread
        return error.what();
    }
}

// Converts every source, `jobs` at a time. Failures are printed in the order of the sources, each as
// soon as every source before it has finished, whichever order the conversions end in.
bool convertAll(const Options& options, std::ostream& err)
{
    const std::size_t count = options.sources.size();
    std::vector<std::optional<std::string>> failures(count);
    std::vector<bool> finished(count, false);
    std::size_t reported = 0;
    bool allConverted = true;
    std::mutex reporting;
    std::atomic<std::size_t> next{0};
    // The processors are shared among the sources converted at once.
    const std::size_t atOnce = std::min<std::size_t>(options.jobs, count);
    const auto threadsPerSource = static_cast<unsigned>(std::max<std::size_t>(1, usableProcessors() / atOnce));

    const auto work = [&] {
        for (std::size_t i; (i = next++) < count;) {
            const std::string& source = options.sources[i];
            auto failure = convertOne(source, options.destination.value_or(derivedDestination(source)),
                                      options.quality, threadsPerSource);
            const std::lock_guard lock(reporting);
            failures[i] = std::move(failure);
            finished[i] = true;
            for (; reported < count && finished[reported]; ++reported) {
                if (failures[reported]) {
                    err << programName << ": " << displayText(*failures[reported]) << '\n';
                    allConverted = false;
                }
            }
        }
    };

    const std::size_t helpers = std::min<std::size_t>(options.jobs, count) - 1;
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    threads.clear();  // joins
    return allConverted;
}

}  // namespace

int runConvertCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err)
{
    std::string problem;
    const auto options = parseArguments(arguments, problem);
    if (!options) {
        err << programName << ": " << problem << "\n\n" << usageText;
        return UsageError;
    }
    if (options->help) {
        out << usageText;
        return AllConverted;
    }
    if (options->version) {
        out << programName << ' ' << QUORVANEL_VERSION << '\n';
        return AllConverted;
    }

    return convertAll(*options, err) ? AllConverted : SomeFailed;
}

}  // namespace quorvanel
