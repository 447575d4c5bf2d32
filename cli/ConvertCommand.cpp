#include "cli/ConvertCommand.h"

#include <charconv>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Exceptions.h"
#include "conversion/Messages.h"
#include "conversion/PathRules.h"
#include "conversion/TPicture.h"

namespace quorvanel {
namespace {

constexpr std::string_view programName = "quorvanel-convert";
constexpr int defaultQuality = 60;

constexpr std::string_view usageText =
    "Usage: quorvanel-convert [-q QUALITY] [-o DEST] SOURCE...\n"
    "Converts Windows bitmap files to baseline JPEG files.\n"
    "\n"
    "  -q QUALITY  JPEG quality from 1 to 100 (default 60)\n"
    "  -o DEST     destination file; only with a single SOURCE\n"
    "              (otherwise each SOURCE.bmp becomes SOURCE.jpg beside it)\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when every source converted, 1 when any failed, 2 for a usage error.\n";

struct Options {
    int quality = defaultQuality;
    std::optional<std::string> destination;
    std::vector<std::string> sources;
    bool help = false;
    bool version = false;
};

std::optional<int> parseQuality(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 100)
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
        } else if (argument == "-q" || argument == "-o") {
            if (i + 1 == arguments.size()) {
                problem = "option " + argument + " needs a value";
                return std::nullopt;
            }
            const std::string& value = arguments[++i];
            if (argument == "-o") {
                options.destination = value;
            } else if (const auto quality = parseQuality(value)) {
                options.quality = *quality;
            } else {
                problem = "quality must be a whole number from 1 to 100, not '" + value + "'";
                return std::nullopt;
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

// Converts one source; on failure prints the error box's text and returns false.
bool convertOne(const std::string& source, const std::string& destination, int quality, std::ostream& err)
{
    std::string failure;
    try {
        TPicture holder;
        convertirBMPJPEG(holder, source, destination, quality);
        return true;
    } catch (const Exception& error) {
        failure = error.what();
    } catch (const std::bad_alloc&) {
        failure = messages::outOfMemory;
    }
    err << programName << ": " << displayText(failure) << '\n';
    return false;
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

    bool allConverted = true;
    for (const std::string& source : options->sources) {
        const std::string destination = options->destination.value_or(derivedDestination(source));
        allConverted = convertOne(source, destination, options->quality, err) && allConverted;
    }
    return allConverted ? AllConverted : SomeFailed;
}

}  // namespace quorvanel
