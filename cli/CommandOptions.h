// The command line of quorvanel-convert read into its options, GNU style (getopt_long): short and long
// spellings, values joined or apart, options anywhere before "--".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/Conversion.h"

namespace quorvanel {

inline constexpr int defaultQuality = 60;
inline constexpr unsigned maxJobs = 1024;

// The name that stands for standard input (as the only source) or standard output (as -o).
inline constexpr std::string_view standardStreamName = "-";

struct CommandOptions {
    // -q, --grayscale, --progressive, --optimize or --standard-tables, --sample, --keep-density, --strip:
    // tables made for each picture unless --standard-tables asks for the standard ones (the window's),
    // and a JPEG source's EXIF, XMP and comments carried over unless --strip is given
    JpegSettings jpeg{.quality = defaultQuality, .optimize = true, .carryMetadata = true};
    bool qualityGiven = false;
    // --target-size: the highest quality whose JPEG takes at most this many bytes, in place of -q
    std::optional<std::uint64_t> targetSize;
    unsigned jobs = 1;          // the number of processors unless given
    Colour background = white;  // what transparent pixels are flattened onto
    std::optional<std::string> output;
    std::vector<std::string> sources;
    // Batches of files: where the JPEGs go, folders walked, times kept, work skipped.
    std::optional<std::string> outputFolder;  // -d: each destination is this folder plus the derived name
    bool recursive = false;                   // -r: a folder among the sources is walked
    bool preserveTime = false;                // -p: a destination gets its source's modification time
    bool update = false;                      // -u: a destination not older than its source is kept
    bool quiet = false;
    bool verbose = false;  // -v: a line for each source converted
    bool dryRun = false;   // -n: converts but writes nothing, printing each JPEG's size
    bool help = false;
    bool version = false;
};

// A background colour as the command line writes it: "#RRGGBB" (hexadecimal digits in either case),
// "white" or "black"; nothing for anything else.
[[nodiscard]] std::optional<Colour> parseBackground(std::string_view text);

// A size in bytes as --target-size takes it: a whole number of bytes, or a number (with a fraction or
// without) of k, K or KiB (1024 bytes), M or MiB (1024 × 1024), kB or KB (1000), MB (1000 × 1000),
// rounded down to whole bytes; from 1 up; nothing for anything else.
[[nodiscard]] std::optional<std::uint64_t> parseByteSize(std::string_view text);

// The long spelling of every option, without its dashes ("quality", "output-dir"): what the usage text,
// the manual page, the bash completion and the README each describe.
[[nodiscard]] std::vector<std::string_view> longOptionNames();

// The options, or nothing with `problem` saying what makes the command line unusable.
[[nodiscard]] std::optional<CommandOptions> parseCommandOptions(std::span<const std::string> arguments,
                                                                std::string& problem);

}  // namespace quorvanel
