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
    bool chosenForPicture = false;  // auto: 2x2 or 1x1, as the picture's colour detail asks
};
constexpr LumaSampling samplings[] = {{"2x2", 2, 2}, {"2x1", 2, 1}, {"1x1", 1, 1}, {"auto", 2, 2, true}};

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

namespace {

struct SizeUnit {
    std::string_view written;
    std::uint64_t bytes;
};
// A letter alone counts in 1024s, as does an IEC unit; a unit ending in B counts in 1000s, as the SI does.
constexpr SizeUnit sizeUnits[] = {
    {"", 1},      {"k", 1024},  {"K", 1024},         {"KiB", 1024}, {"M", 1024 * 1024}, {"MiB", 1024 * 1024},
    {"kB", 1000}, {"KB", 1000}, {"MB", 1000 * 1000},
};

// Digits only, at least one; nothing for anything else or a number past 64 bits.
std::optional<std::uint64_t> parseDigits(std::string_view digits)
{
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<std::uint64_t> parseByteSize(std::string_view text)
{
    const std::size_t numberEnd = text.find_first_not_of("0123456789.");
    const std::string_view number = text.substr(0, numberEnd);
    const std::string_view unitText = numberEnd == std::string_view::npos ? "" : text.substr(numberEnd);
    const auto* unit = std::ranges::find(sizeUnits, unitText, &SizeUnit::written);
    if (unit == std::end(sizeUnits))
        return std::nullopt;
    const std::size_t point = number.find('.');
    const auto whole = parseDigits(number.substr(0, point));
    if (!whole || *whole > UINT64_MAX / unit->bytes)
        return std::nullopt;
    std::uint64_t bytes = *whole * unit->bytes;
    if (point != std::string_view::npos) {
        // A fraction of a unit, rounded down to whole bytes: at most nine digits, so that it cannot overflow.
        const std::string_view fractionDigits = number.substr(point + 1);
        const auto fraction = parseDigits(fractionDigits);
        if (unit->bytes == 1 || !fraction || fractionDigits.size() > 9)
            return std::nullopt;
        std::uint64_t scale = 1;
        for (std::size_t i = 0; i < fractionDigits.size(); ++i)
            scale *= 10;
        const std::uint64_t part = *fraction * unit->bytes / scale;
        if (part > UINT64_MAX - bytes)
            return std::nullopt;
        bytes += part;
    }
    if (bytes == 0)
        return std::nullopt;
    return bytes;
}

namespace {

// What an option does to the options, given its value (empty for an option that takes none): false,
// with `problem` saying why, when the value is refused.
using OptionAction = bool (*)(CommandOptions& options, const std::string& value, std::string& problem);

struct OptionRow {
    const char* name;  // the long spelling, without its dashes
    char letter;       // the short spelling, or 0 for none
    bool takesValue;
    OptionAction apply;
};

// An on/off option: sets `field` of the options, or of their JPEG settings, to `on`.
template <bool CommandOptions::*field, bool on = true>
bool setFlag(CommandOptions& options, const std::string& /*value*/, std::string& /*problem*/)
{
    options.*field = on;
    return true;
}

template <bool JpegSettings::*field, bool on = true>
bool setJpegFlag(CommandOptions& options, const std::string& /*value*/, std::string& /*problem*/)
{
    options.jpeg.*field = on;
    return true;
}

bool takeQuality(CommandOptions& options, const std::string& value, std::string& problem)
{
    const auto quality = parseNumber(value, 1, 100);
    if (!quality) {
        problem = formatMessage(text::badQuality, {value});
        return false;
    }
    options.jpeg.quality = static_cast<std::uint8_t>(*quality);
    options.qualityGiven = true;
    return true;
}

bool takeJobs(CommandOptions& options, const std::string& value, std::string& problem)
{
    const auto jobs = parseNumber(value, 1, static_cast<int>(maxJobs));
    if (!jobs) {
        problem = formatMessage(text::badJobs, {std::to_string(maxJobs), value});
        return false;
    }
    options.jobs = static_cast<unsigned>(*jobs);
    return true;
}

bool takeOutput(CommandOptions& options, const std::string& value, std::string& problem)
{
    return takeOnce(options.output, value, text::outputTwice, text::outputEmpty, problem);
}

bool takeOutputFolder(CommandOptions& options, const std::string& value, std::string& problem)
{
    return takeOnce(options.outputFolder, value, text::outputFolderTwice, text::outputFolderEmpty, problem);
}

// --smallest: each block's values chosen by the trellis, which codes with tables made for the picture.
bool takeSmallest(CommandOptions& options, const std::string& /*value*/, std::string& /*problem*/)
{
    options.jpeg.smallest = true;
    options.jpeg.optimize = true;
    return true;
}

bool takeSample(CommandOptions& options, const std::string& value, std::string& problem)
{
    const auto* sampling = std::ranges::find(samplings, value, &LumaSampling::written);
    if (sampling == std::end(samplings)) {
        problem = formatMessage(text::badSample, {value});
        return false;
    }
    options.jpeg.lumaSamplingH = sampling->horizontal;
    options.jpeg.lumaSamplingV = sampling->vertical;
    options.jpeg.chooseSampling = sampling->chosenForPicture;
    return true;
}

bool takeTargetSize(CommandOptions& options, const std::string& value, std::string& problem)
{
    options.targetSize = parseByteSize(value);
    if (!options.targetSize)
        problem = formatMessage(text::badTargetSize, {value});
    return options.targetSize.has_value();
}

bool takeBackground(CommandOptions& options, const std::string& value, std::string& problem)
{
    const auto background = parseBackground(value);
    if (!background) {
        problem = formatMessage(text::badBackground, {value});
        return false;
    }
    options.background = *background;
    return true;
}

// Every option, in the order the usage text gives them. A new option is a row here, its text in the
// usage, the manual page and the bash completion.
constexpr OptionRow optionRows[] = {
    {"quality", 'q', true, takeQuality},
    {"output", 'o', true, takeOutput},
    {"jobs", 'j', true, takeJobs},
    {"grayscale", 0, false, setJpegFlag<&JpegSettings::grayscale>},
    {"progressive", 0, false, setJpegFlag<&JpegSettings::progressive>},
    {"optimize", 0, false, setJpegFlag<&JpegSettings::optimize>},
    {"standard-tables", 0, false, setJpegFlag<&JpegSettings::optimize, false>},
    {"smallest", 0, false, takeSmallest},
    {"sample", 0, true, takeSample},
    {"target-size", 0, true, takeTargetSize},
    {"keep-density", 0, false, setJpegFlag<&JpegSettings::keepDensity>},
    {"strip", 0, false, setJpegFlag<&JpegSettings::carryMetadata, false>},
    {"quiet", 0, false, setFlag<&CommandOptions::quiet>},
    {"background", 0, true, takeBackground},
    {"help", 'h', false, setFlag<&CommandOptions::help>},
    {"version", 0, false, setFlag<&CommandOptions::version>},
    {"output-dir", 'd', true, takeOutputFolder},
    {"recursive", 'r', false, setFlag<&CommandOptions::recursive>},
    {"preserve-time", 'p', false, setFlag<&CommandOptions::preserveTime>},
    {"update", 'u', false, setFlag<&CommandOptions::update>},
    {"verbose", 'v', false, setFlag<&CommandOptions::verbose>},
    {"dry-run", 'n', false, setFlag<&CommandOptions::dryRun>},
};

// getopt_long's code for a row: its letter, or one past every character for a long-only option.
constexpr int longOnlyCodes = 256;

int codeOf(std::size_t row)
{
    const char letter = optionRows[row].letter;
    return letter != 0 ? letter : longOnlyCodes + static_cast<int>(row);
}

const OptionRow* rowOfCode(int code)
{
    for (std::size_t row = 0; row < std::size(optionRows); ++row)
        if (codeOf(row) == code)
            return &optionRows[row];
    return nullptr;
}

// The table as getopt_long takes it, ended by a row of zeros.
std::vector<option> getoptLongOptions()
{
    std::vector<option> options;
    for (std::size_t row = 0; row < std::size(optionRows); ++row)
        options.push_back(
            {optionRows[row].name, optionRows[row].takesValue ? required_argument : no_argument, nullptr, codeOf(row)});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// The short options as getopt_long takes them: ":" first, so that a missing value is told apart.
std::string getoptShortOptions()
{
    std::string letters = ":";
    for (const OptionRow& row : optionRows) {
        if (row.letter == 0)
            continue;
        letters += row.letter;
        if (row.takesValue)
            letters += ':';
    }
    return letters;
}

bool takesNoValue(const std::string& written)
{
    return std::ranges::any_of(
        optionRows, [&](const OptionRow& row) { return !row.takesValue && written == std::string("--") + row.name; });
}

}  // namespace

std::vector<std::string_view> longOptionNames()
{
    std::vector<std::string_view> names;
    for (const OptionRow& row : optionRows)
        names.emplace_back(row.name);
    return names;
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

    const std::vector<option> longOptions = getoptLongOptions();
    const std::string shortOptions = getoptShortOptions();
    optind = 0;  // start afresh: the command may run more than once in a process
    opterr = 0;  // the complaints are ours
    const int argc = static_cast<int>(words.size());
    for (int found;
         (found = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
        const OptionRow* row = rowOfCode(found);
        if (row != nullptr) {
            if (!row->apply(options, optarg != nullptr ? optarg : "", problem))
                return std::nullopt;
            continue;
        }
        const std::string written = writtenOption(argv[static_cast<std::size_t>(optind - 1)], optopt);
        if (found == ':')
            problem = formatMessage(text::missingValue, {written});
        else
            problem = formatMessage(takesNoValue(written) ? text::valueNotAllowed : text::unknownOption, {written});
        return std::nullopt;
    }
    options.sources.assign(argv.begin() + optind, argv.end() - 1);
    if (auto whole = problemWithTheWhole(options)) {
        problem = std::move(*whole);
        return std::nullopt;
    }
    return options;
}

}  // namespace quorvanel
