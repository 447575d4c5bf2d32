// Opens a source picture file for reading its bytes where and when they are needed: the file stays
// open for as long as anything reads from it (a bitmap keeps it), and nothing is read up front.
#pragma once

#include <memory>
#include <string_view>

#include "conversion/files/FileLocation.h"
#include "conversion/model/ByteSource.h"

namespace quorvanel {

// Only regular files are opened: a folder, a FIFO or a device fails with EFOpenError like a missing
// file (its cause says which: the system's reason, "Is a directory", "not a regular file"), and
// opening never blocks. The source's size is the file's when it was opened; a read that fails,
// or finds the file shorter than that, reports failure (the reader's EReadError). Reads are pread()
// calls, safe from any number of threads. A location below a walked folder is opened as FileLocation says.
[[nodiscard]] std::shared_ptr<const ByteSource> openSourceFile(const FileLocation& location);

}  // namespace quorvanel
