// The sources of a batch, from the command line's: each named file as it is, and under -r each named
// folder replaced by the bitmaps in it and in the folders below it. A file found on the walk is a
// bitmap when its extension is that of a registered picture kind of the Bitmap class, so a kind
// registered later is found too; JPEG files met on the walk are left alone (named on the command line
// they are still sources). The folders' files come in byte order of their paths, at the place of
// their folder among the named sources; a folder that cannot be read is a source that fails, and so is
// a named folder without -r.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/files/FileLocation.h"

namespace quorvanel {

struct BatchSource {
    // The file as named, or for a file found on a walk, below the folder the walk opened, followed when
    // it was a symbolic link to a file when walked. Its text is the path as given or found.
    FileLocation file;
    // What -d keeps of the path: the path below the named folder ("2019/casa.bmp") for a file found
    // on a walk, the file's own name ("casa.bmp") for a named one.
    std::string keptPath;
    std::optional<std::string> failure;  // the failure text of a folder that is not walked or not readable
};

[[nodiscard]] std::vector<BatchSource> gatherSources(const std::vector<std::string>& named, bool recursive);

}  // namespace quorvanel
