#include "cli/CommandOptions.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "cli/CommandMessages.h"
#include "conversion/model/MessageFormat.h"
#include "conversion/model/ProcessorCount.h"

namespace quorvanel {
namespace {

namespace text = commandMessages;

enum LongOnly : int {
    quietOption = 256,
    versionOption,
    grayscaleOption,
    progressiveOption,
    backgroundOption,
    optimizeOption,
    sampleOption,
    targetSizeOption,
    keepDensityOption,
    stripOption,
};

constexpr option longOptions[] = {
    {"quality", required_argument, nullptr, 'q'},
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"grayscale", no_argument, nullptr, grayscaleOption},
    {"progressive", no_argument, nullptr, progressiveOption},
    {"optimize", no_argument, nullptr, optimizeOption},
    {"sample", required_argument, nullptr, sampleOption},
    {"target-size", required_argument, nullptr, targetSizeOption},
    {"keep-density", no_argument, nullptr, keepDensityOption},
    {"strip", no_argument, nullptr, stripOption},
    {"quiet", no_argument, nullptr, quietOption},
    {"background", required_argument, nullptr, backgroundOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, versionOption},
    {"output-dir", required_argument, nullptr, 'd'},
    {"recursive", no_argument, nullptr, 'r'},
    {"preserve-time", no_argument, nullptr, 'p'},
    {"update", no_argument, nullptr, 'u'},
    {"verbose", no_argument, nullptr, 'v'},
    {"dry-run", no_argument, nullptr, 'n'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

std::vector<std::string_view> longOptionNames()
{
    std::vector<std::string_view> names;
    for (const option& known : longOptions)
        if (known.name != nullptr)
            names.emplace_back(known.name);
    return names;
}

namespace {

// A whole decimal number from `lowest` to `highest`, nothing else.
std::optional<int> parseNumber(std::string_view value, int lowest, int highest)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// The option as the user wrote it, for a complaint: "-x", "--bogus", "--help" out of "--help=yes".
std::string writtenOption(const char* argument, int shortOption)
{
    const std::string_view written(argument);
    if (shortOption != 0 && !written.starts_with("--"))
        return std::string("-") + static_cast<char>(shortOption);
    return std::string(written.substr(0, written.find('=')));
}

// Takes the value of an option that names one file or folder (-o, -d): given once, and not empty.
bool takeOnce(std::optional<std::string>& option, const std::string& value, std::string_view givenTwice,
              std::string_view empty, std::string& problem)
{
    if (option || value.empty()) {
        problem = option ? givenTwice : empty;
        return false;
    }
    option = value;
    return true;
}

bool takesNoValue(const std::string& written)
{
    return std::ranges::any_of(longOptions, [&](const option& known) {
        return known.name != nullptr && known.has_arg == no_argument && written == std::string("--") + known.name;
    });
}

// What is wrong with the options that send a batch to a folder or walk folders, taken together.
std::optional<std::string> problemWithTheBatchOptions(const CommandOptions& options)
{
    if (options.outputFolder && options.output)
        return std::string(text::outputWithOutputFolder);
    if (options.recursive && options.output)
        return std::string(text::outputWithRecursive);
    // Standard input has no name to give its JPEG in the folder.
    if (options.outputFolder && std::ranges::find(options.sources, standardStreamName) != options.sources.end())
        return std::string(text::outputFolderWithStandardInput);
    return std::nullopt;
}

// What is wrong with options that parsed one by one.
std::optional<std::string> problemWithTheWhole(const CommandOptions& options)
{
    if (options.help || options.version)
        return std::nullopt;
    if (options.sources.empty())
        return std::string(text::noSource);
    if (options.targetSize && options.qualityGiven)
        return std::string(text::targetSizeWithQuality);
    if (auto problem = problemWithTheBatchOptions(options))
        return problem;
    // A dry run prints its sizes on standard output, where the JPEG would have gone.
    if (options.dryRun && options.output == standardStreamName)
        return std::string(text::dryRunToStandardOutput);
    if (options.sources.size() > 1) {
        if (options.output)
            return std::string(text::outputWithManySources);
        if (std::ranges::find(options.sources, standardStreamName) != options.sources.end())
            return std::string(text::standardInputNotAlone);
    }
    return std::nullopt;
}

struct LumaSampling {
    std::string_view written;
    std::uint8_t horizontal;
    std::uint8_t vertical;
};
constexpr LumaSampling samplings[] = {{"2x2", 2, 2}, {"2x1", 2, 1}, {"1x1", 1, 1}};

std::optional<std::uint8_t> hexByte(std::string_view digits)
{
    std::uint8_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<Colour> parseBackground(std::string_view text)
{
    if (text == "white")
        return white;
    if (text == "black")
        return rgb(0, 0, 0);
    if (text.size() != 7 || text[0] != '#' ||
        !std::ranges::all_of(text.substr(1), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    const auto red = hexByte(text.substr(1, 2));
    const auto green = hexByte(text.substr(3, 2));
    const auto blue = hexByte(text.substr(5, 2));
    if (!red || !green || !blue)
        return std::nullopt;
    return rgb(*red, *green, *blue);
}

std::optional<std::uint64_t> parseByteSize(std::string_view text)
{
    std::uint64_t unit = 1;
    if (text.ends_with('k'))
        unit = 1024;
    else if (text.ends_with('M'))
        unit = 1024 * 1024;
    if (unit != 1)
        text.remove_suffix(1);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number == 0 ||
        number > UINT64_MAX / unit)
        return std::nullopt;
    return number * unit;
}

std::optional<CommandOptions> parseCommandOptions(std::span<const std::string> arguments, std::string& problem)
{
    CommandOptions options;
    options.jobs = usableProcessors();

    // getopt_long wants a C argument vector, which it may reorder.
    std::vector<std::string> words{std::string(text::programName)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    optind = 0;  // start afresh: the command may run more than once in a process
    opterr = 0;  // the complaints are ours
    const int argc = static_cast<int>(words.size());
    for (int found; (found = getopt_long(argc, argv.data(), ":q:o:j:hd:rpuvn", longOptions, nullptr)) != -1;) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (found) {
        case 'q':
            if (const auto quality = parseNumber(value, 1, 100)) {
                options.jpeg.quality = static_cast<std::uint8_t>(*quality);
                options.qualityGiven = true;
                break;
            }
            problem = formatMessage(text::badQuality, {value});
            return std::nullopt;
        case 'j':
            if (const auto jobs = parseNumber(value, 1, static_cast<int>(maxJobs))) {
                options.jobs = static_cast<unsigned>(*jobs);
                break;
            }
            problem = formatMessage(text::badJobs, {std::to_string(maxJobs), value});
            return std::nullopt;
        case 'o':
            if (!takeOnce(options.output, value, text::outputTwice, text::outputEmpty, problem))
                return std::nullopt;
            break;
        case 'd':
            if (!takeOnce(options.outputFolder, value, text::outputFolderTwice, text::outputFolderEmpty, problem))
                return std::nullopt;
            break;
        case 'r':
            options.recursive = true;
            break;
        case 'p':
            options.preserveTime = true;
            break;
        case 'u':
            options.update = true;
            break;
        case 'v':
            options.verbose = true;
            break;
        case 'n':
            options.dryRun = true;
            break;
        case grayscaleOption:
            options.jpeg.grayscale = true;
            break;
        case progressiveOption:
            options.jpeg.progressive = true;
            break;
        case optimizeOption:
            options.jpeg.optimize = true;
            break;
        case keepDensityOption:
            options.jpeg.keepDensity = true;
            break;
        case stripOption:
            options.jpeg.carryMetadata = false;
            break;
        case sampleOption: {
            const auto* sampling = std::ranges::find(samplings, value, &LumaSampling::written);
            if (sampling == std::end(samplings)) {
                problem = formatMessage(text::badSample, {value});
                return std::nullopt;
            }
            options.jpeg.lumaSamplingH = sampling->horizontal;
            options.jpeg.lumaSamplingV = sampling->vertical;
            break;
        }
        case targetSizeOption:
            if (const auto size = parseByteSize(value)) {
                options.targetSize = *size;
                break;
            }
            problem = formatMessage(text::badTargetSize, {value});
            return std::nullopt;
        case quietOption:
            options.quiet = true;
            break;
        case backgroundOption:
            if (const auto background = parseBackground(value)) {
                options.background = *background;
                break;
            }
            problem = formatMessage(text::badBackground, {value});
            return std::nullopt;
        case 'h':
            options.help = true;
            break;
        case versionOption:
            options.version = true;
            break;
        case ':':
            problem =
                formatMessage(text::missingValue, {writtenOption(argv[static_cast<std::size_t>(optind - 1)], optopt)});
            return std::nullopt;
        default: {
            const std::string written = writtenOption(argv[static_cast<std::size_t>(optind - 1)], optopt);
            problem = formatMessage(takesNoValue(written) ? text::valueNotAllowed : text::unknownOption, {written});
            return std::nullopt;
        }
        }
    }
    options.sources.assign(argv.begin() + optind, argv.end() - 1);
    if (auto whole = problemWithTheWhole(options)) {
        problem = std::move(*whole);
        return std::nullopt;
    }
    return options;
}

}  // namespace quorvanel
