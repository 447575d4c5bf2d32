// Windows: the bytes go to a temporary file in the destination's folder, flushed to the disk
// (FlushFileBuffers) and put in place with ReplaceFileW or MoveFileExW (TemporaryFile). A failure
// removes the temporary file and leaves any earlier destination as it was. A destination open in
// another program without sharing, which Windows will not let be replaced, is refused before anything
// is written where that can be seen, and otherwise when it is put in place; either way with the
// system's reason, and nothing lost. Linux's writing in place, for a folder that takes no new file,
// has no counterpart: a Windows folder that refuses new files refuses replacing one too.
#include <windows.h>

#include <cerrno>
#include <string>

#include "conversion/files/DestinationFailures.h"
#include "conversion/files/DestinationFile.h"
#include "conversion/files/FileSink.h"
#include "conversion/files/TemporaryFile.h"
#include "conversion/files/WindowsFiles.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// Refuses, before anything is made, what cannot be replaced: a folder in the way, a read-only file, a
// file another program holds open without letting it be deleted (as replacing does).
void checkReplaceable(const FilePlace& target, std::string_view destination)
{
    const auto path = pathIn(target.folder.get(), target.name);
    if (!path)
        cannotCreate(destination, errno);
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;  // nothing there yet
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        cannotCreate(destination, EISDIR);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        cannotCreate(destination, EACCES);
    const HANDLE held = ::CreateFileW(path->c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        cannotCreate(destination, lastErrno());
    ::CloseHandle(held);
}

}  // namespace

void replaceFileContents(const FileLocation& destinationFile, const std::function<void(ByteSink& file)>& write,
                         const std::optional<timespec>& modificationTime)
{
    const std::string_view destination = destinationFile.shown;
    const FilePlace target = destinationPlace(destinationFile);
    checkReplaceable(target, destination);

    TemporaryFile temporary(target.folder.get(), TemporaryFile::Naming::Named);
    if (!temporary.created())
        cannotCreate(destination, errno);

    writeThroughSink(temporary, write, destination);
    if (modificationTime && !temporary.setModificationTime(*modificationTime))
        cannotCreate(destination, errno);
    if (!temporary.syncData())
        cannotWrite(destination, errno);
    if (!temporary.close())
        cannotWrite(destination, errno);
    if (!temporary.renameTo(target.name))
        cannotCreate(destination, errno);
}

}  // namespace quorvanel
