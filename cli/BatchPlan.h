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

struct PlannedSource {
    std::string source;
    std::string destination;             // "-" for standard output
    std::optional<std::string> refusal;  // the failure text, when the source must not be converted
    std::string outputFolder;            // with -d: below it, the destination's missing folders are made
    // Where the source and destination are opened: a file found on a walk, and its JPEG beside it, beneath
    // the folder the walk opened; a JPEG sent to -d's folder beneath that folder, opened once.
    FileLocation sourceFile = std::string();
    FileLocation destinationFile = std::string();
};

// Where a batch's JPEGs go: -o's one destination ("-" for standard output), or -d's folder, or else
// beside each source.
struct BatchOutput {
    std::optional<std::string> file;
    std::optional<std::string> folder;
};

[[nodiscard]] std::vector<PlannedSource> planBatch(const std::vector<BatchSource>& sources, const BatchOutput& output);

}  // namespace quorvanel
