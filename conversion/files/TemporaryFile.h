// A new file in a destination's folder that takes the destination's name only once it is complete.
// Where the file system allows, the file is made without a name (O_TMPFILE), so that nothing is left
// behind even when the process is killed outright: a new destination's name is given to it directly,
// and to replace a file it gets a temporary name only for the moment before the rename. Elsewhere it
// is made under a temporary name from the start. Either way the
// temporary name is one of the TemporaryNames in flight, and it is removed on every way out unless
// the rename took it. A file this process did not make is never removed.
//
// On Windows (TemporaryFileWindows.cpp) every file is named from the start (Windows has no unnamed
// files), shared with no other program while it is written, and put in place with ReplaceFileW, which
// keeps the replaced file's attributes and access rights, or MoveFileExW where there is none. Owner and
// mode are Unix ideas and have no members there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "conversion/files/FileDescriptor.h"
#include "conversion/files/TemporaryNames.h"

namespace quorvanel {

class TemporaryFile {
public:
    enum class Naming : std::uint8_t {
        Unnamed,  // O_TMPFILE: created() is false where the file system has no such thing, or where
                  // the file could not be named later (no /proc)
        Named,
    };

    // Makes the file in the folder open as `folder`, with mode 0666 less the umask.
    TemporaryFile(int folder, Naming naming);

    [[nodiscard]] bool created() const { return file_.valid(); }

    [[nodiscard]] bool writeAll(std::span<const std::uint8_t> bytes);
#ifndef _WIN32
    [[nodiscard]] bool setMode(mode_t mode);
    // Gives the file to another owner and group; false where that is not allowed.
    [[nodiscard]] bool setOwner(uid_t owner, gid_t group);
#endif
    // Sets the modification time (the access time stays); after the last write, which would change it.
    [[nodiscard]] bool setModificationTime(const timespec& time);
    [[nodiscard]] bool syncData();

#ifndef _WIN32
    enum class Publication : std::uint8_t {
        Published,    // the file has the name, and is closed
        NotPossible,  // the name exists, the file is named already, or links cannot be made here
        WriteFailed,  // closing failed, which can mean lost data; the name was taken back
    };
    // Gives an unnamed file a name that does not exist yet, with no temporary name at any moment.
    [[nodiscard]] Publication publishAs(const std::string& name);

    // Gives an unnamed file its temporary name (nothing to do for a named one). False where the system
    // cannot link an unnamed file (no /proc and no privilege), or the file cannot be named.
    [[nodiscard]] bool giveTemporaryName();
#endif

    // Closes the file, saying whether that succeeded (a failed close can mean lost written data).
    [[nodiscard]] bool close();

    // Renames the file, named and closed, to `name` in its folder, replacing whatever is there.
    [[nodiscard]] bool renameTo(const std::string& name);

private:
#ifndef _WIN32
    // The file's descriptor as a link in /proc, through which it can be linked into its folder.
    [[nodiscard]] std::string procPath() const;
    // Makes the link that names the unnamed file; 0 or an errno value.
    [[nodiscard]] int linkUnnamedAs(const char* name);
#endif

    int folder_;
    FileDescriptor file_;
    std::optional<TemporaryName> name_;
};

}  // namespace quorvanel
