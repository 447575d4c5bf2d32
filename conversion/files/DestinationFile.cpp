#include "conversion/files/DestinationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "conversion/Exceptions.h"
#include "conversion/files/FileDescriptor.h"
#include "conversion/files/FileSink.h"
#include "conversion/files/LinkTarget.h"
#include "conversion/files/TemporaryFile.h"

namespace quorvanel {
namespace {

struct ExistingFile {
    bool exists = false;
    mode_t mode = 0;
};

// The destination cannot be made, for the system's reason `error` (none when 0).
[[noreturn]] void cannotCreate(std::string_view destination, int error)
{
    if (error == 0)
        throw EFCreateError(destination);
    throw withCause(EFCreateError(destination), systemReason(error));
}

// The bytes did not all get to the destination: the cause names it, with the system's reason.
[[noreturn]] void cannotWrite(std::string_view destination, int error)
{
    std::string cause(destination);
    if (error != 0)
        cause += ": " + systemReason(error);
    throw withCause(EWriteError(), std::move(cause));
}

// Refuses, before anything is made, what cannot be replaced: a folder or device in the way, a
// read-only file, a loop of links.
ExistingFile checkReplaceable(const std::string& target, std::string_view destination)
{
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0)
        return {};
    if (S_ISDIR(status.st_mode))
        cannotCreate(destination, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw withCause(EFCreateError(destination), "not a regular file");
    if (::access(target.c_str(), W_OK) != 0)
        cannotCreate(destination, errno);
    return {true, static_cast<mode_t>(status.st_mode & 07777)};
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

void replaceFileContents(std::string_view destination, const std::function<void(ByteSink& file)>& write,
                         const std::optional<timespec>& modificationTime)
{
    const std::string target = followedLinks(destination);
    const ExistingFile existing = checkReplaceable(target, destination);
    const FileDescriptor folder(::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        cannotCreate(destination, errno);

    std::optional<TemporaryFile> temporary;
    temporary.emplace(folder.get(), TemporaryFile::Naming::Unnamed);
    if (!temporary->created())
        temporary.emplace(folder.get(), TemporaryFile::Naming::Named);
    if (!temporary->created())
        cannotCreate(destination, errno);

    FileSink sink(*temporary);
    try {
        write(sink);
    } catch (const Exception&) {
        // The writer stopped because the sink gave no more room: the file, not the writer, failed.
        if (sink.failed())
            cannotWrite(destination, sink.error());
        throw;
    }
    if (!sink.flush())
        cannotWrite(destination, sink.error());
    if (modificationTime && !temporary->setModificationTime(*modificationTime))
        cannotCreate(destination, errno);

    if (existing.exists) {
        // The umask cut the new file's mode; a replaced file keeps its own. Its data must be on the disk
        // before the rename, or a power cut could leave an empty file in its place.
        if (!temporary->setMode(existing.mode))
            cannotCreate(destination, errno);
        if (!temporary->syncData())
            cannotWrite(destination, errno);
    } else {
        // Nothing to replace: the finished file takes the name at once.
        const auto publication = temporary->publishAs(nameOf(target));
        if (publication == TemporaryFile::Publication::Published)
            return;
        if (publication == TemporaryFile::Publication::WriteFailed)
            cannotWrite(destination, errno);
    }
    if (!temporary->giveTemporaryName())
        cannotCreate(destination, errno);
    if (!temporary->close())
        cannotWrite(destination, errno);
    if (!temporary->renameTo(nameOf(target)))
        cannotCreate(destination, errno);
    if (existing.exists)
        syncFolder(folder.get());
}

void replaceFileContents(std::string_view destination, std::span<const std::uint8_t> bytes,
                         const std::optional<timespec>& modificationTime)
{
    replaceFileContents(
        destination,
        [bytes, destination](ByteSink& file) {
            if (!file.write(bytes))
                cannotWrite(destination, 0);
        },
        modificationTime);
}

}  // namespace quorvanel
