// Works out, before anything is converted, where each source of a batch goes and which sources must not
// run: two sources that would write one destination, a destination that is another source, a source
// that another one writes. Files are compared by identity (FileKey), so "a.bmp" and "./a.bmp", links
// and hard links are all seen. A file named twice (or met again on a walk) is one source, kept at its
// first place. The first source in command-line order keeps what it claims; each later one is refused
// with a line naming the earlier source. The plan depends on nothing but the command
// line and the files, so every -j gives the same outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/BatchSources.h"
#include "conversion/files/FileLocation.h"

namespace quorvanel {

// Each file once, as a location that every step of its conversion goes through: a file found on a walk,
// and its JPEG beside it, beneath the folder the walk opened; a JPEG sent to -d's folder beneath that
// folder, opened once. Messages name them by their text (`shown`).
struct PlannedSource {
    FileLocation source;                 // "-" for standard input
    FileLocation destination;            // "-" for standard output
    std::optional<std::string> refusal;  // the failure text, when the source must not be converted
    bool makesFolders = false;           // with -d: the destination's missing folders below it are made
};

// Whether a planned file is a standard stream ("-" on the command line) rather than a file.
[[nodiscard]] bool isStandardStream(const FileLocation& file);

// Where a batch's JPEGs go: -o's one destination ("-" for standard output), or -d's folder, or else
// beside each source.
struct BatchOutput {
    std::optional<std::string> file;
    std::optional<std::string> folder;
};

[[nodiscard]] std::vector<PlannedSource> planBatch(const std::vector<BatchSource>& sources, const BatchOutput& output);

}  // namespace quorvanel
