#include "conversion/files/DestinationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "conversion/files/DestinationFailures.h"
#include "conversion/files/FileDescriptor.h"
#include "conversion/files/FileSink.h"
#include "conversion/files/InPlaceReplacement.h"
#include "conversion/files/TemporaryFile.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

struct ExistingFile {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Where the bytes written to a destination go: its folder and the name in it, or the target of the link
// of that name (a link is written through, as the user made it), reached as FileLocation says: below a
// walked folder, never out of it.
using Target = FilePlace;

// Refuses, before anything is made, what cannot be replaced: a folder or device in the way, a
// read-only file, a loop of links.
ExistingFile checkReplaceable(const Target& target, std::string_view destination)
{
    struct stat status { };
    if (::fstatat(target.folder.get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISDIR(status.st_mode))
        cannotCreate(destination, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw withCause(EFCreateError(destination), "not a regular file");
    if (::faccessat(target.folder.get(), target.name.c_str(), W_OK, 0) != 0)
        cannotCreate(destination, errno);
    return {true, static_cast<mode_t>(status.st_mode & 07777), status.st_uid, status.st_gid};
}

// The replaced file's owner, group and mode go to the new one. Where the owner or group cannot be
// given (a user may not give files away), the new file stays this process's, and a set-user-ID or
// set-group-ID bit is dropped rather than granted in someone else's name, as cp does.
bool keepOwnerAndMode(TemporaryFile& temporary, const ExistingFile& existing)
{
    mode_t mode = existing.mode;
    if (!temporary.setOwner(existing.owner, existing.group))
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return temporary.setMode(mode);
}

// Makes the rename itself survive a power cut; the caller has its answer either way, and the old or
// the new file is there whatever happens.
void syncFolder(int folder)
{
    const FileDescriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.valid())
        (void)::fsync(opened.get());
}

}  // namespace

void replaceFileContents(const FileLocation& destinationFile, const std::function<void(ByteSink& file)>& write,
                         const std::optional<timespec>& modificationTime)
{
    const std::string_view destination = destinationFile.shown;
    const Target target = destinationPlace(destinationFile);
    const ExistingFile existing = checkReplaceable(target, destination);
    const FileDescriptor& folder = target.folder;

    std::optional<TemporaryFile> temporary;
    temporary.emplace(folder.get(), TemporaryFile::Naming::Unnamed);
    if (!temporary->created())
        temporary.emplace(folder.get(), TemporaryFile::Naming::Named);
    if (!temporary->created()) {
        // A folder that takes no new file may still hold a file we may write: overwritten where it is.
        if (existing.exists && folderRefusesNewFiles(errno))
            return overwriteInPlace(folder.get(), target.name, destination, write, modificationTime);
        cannotCreate(destination, errno);
    }

    writeThroughSink(*temporary, write, destination);
    if (modificationTime && !temporary->setModificationTime(*modificationTime))
        cannotCreate(destination, errno);

    if (existing.exists) {
        // The umask cut the new file's mode; a replaced file keeps its own, and its owner. Its data must
        // be on the disk before the rename, or a power cut could leave an empty file in its place.
        if (!keepOwnerAndMode(*temporary, existing))
            cannotCreate(destination, errno);
        if (!temporary->syncData())
            cannotWrite(destination, errno);
    } else {
        // Nothing to replace: the finished file takes the name at once.
        const auto publication = temporary->publishAs(target.name);
        if (publication == TemporaryFile::Publication::Published)
            return;
        if (publication == TemporaryFile::Publication::WriteFailed)
            cannotWrite(destination, errno);
    }
    if (!temporary->giveTemporaryName())
        cannotCreate(destination, errno);
    if (!temporary->close())
        cannotWrite(destination, errno);
    if (!temporary->renameTo(target.name))
        cannotCreate(destination, errno);
    if (existing.exists)
        syncFolder(folder.get());
}

}  // namespace quorvanel
