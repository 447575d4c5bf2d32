// Replaces a file's contents all at once: the bytes go, as they are made, to a new temporary file in the
// destination's folder (TemporaryFile), which is renamed over the destination only when every byte is
// written and the file closed. A failure removes the temporary file and leaves any earlier destination
// exactly as it was. A symbolic link is written through, to its target, even when that does not exist
// yet; below a walked folder, only to a target beneath that folder (FileLocation). An existing file in a
// folder that takes no new file, where no temporary file can be made, is overwritten in place instead,
// its new content made whole in memory first (InPlaceReplacement.h).
//
// Replacing an existing file also keeps its mode, owner and group (or, where the owner cannot be kept,
// the mode without its set-user-ID and set-group-ID bits), and is made to survive a power cut: the new data is
// on the disk before the rename and the folder is synced after it, so the old file or the new one is
// there, never an empty one. A new file gets 0666 less the umask and no sync (there was nothing to
// lose).
//
// On Windows (DestinationFileWindows.cpp) ReplaceFileW keeps a replaced file's attributes and access
// rights in place of mode, owner and group, every file is flushed before it takes the name, and a
// destination open in another program fails with EFCreateError and nothing lost.
//
// Given a modification time, the file has it before it takes the destination's name, so that the
// destination never shows another.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "conversion/files/FileLocation.h"
#include "conversion/model/ByteSink.h"

namespace quorvanel {

// Makes the temporary file, then calls `write` with a sink onto it; whatever `write` throws ends the
// replacement with that failure. The file has `modificationTime` from the start when one is given.
// A destination below a walked folder is reached as FileLocation says.
// Throws EFCreateError naming `destination` as shown when the file cannot be created or replaced
// (missing or unwritable folder, a folder in its place, a read-only file, a name too long), before
// `write` is called where that can be known; and EWriteError when the bytes cannot all be written (a
// full disk), also when `write` stopped because the sink gave no more room. Each carries the system's
// reason as its cause where there is one; EWriteError's cause also names the destination.
void replaceFileContents(const FileLocation& destination, const std::function<void(ByteSink& file)>& write,
                         const std::optional<timespec>& modificationTime = std::nullopt);

// The same with bytes already made.
void replaceFileContents(const FileLocation& destination, std::span<const std::uint8_t> bytes,
                         const std::optional<timespec>& modificationTime = std::nullopt);

}  // namespace quorvanel
