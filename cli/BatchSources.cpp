#include "cli/BatchSources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "conversion/PathRules.h"
#include "conversion/PictureKinds.h"
#include "conversion/files/FolderTree.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

bool namesABitmap(std::string_view name)
{
    const auto kind = findPictureKind(pictureExtension(name));
    return kind && kind->graphicClass == GraphicClass::Bitmap;
}

// A folder, or a symbolic link to one: named on the command line, a link is followed.
bool isFolder(const std::string& path)
{
    struct stat status { };
    return path != standardStreamName && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The last component of a path, trailing slashes aside.
std::string fileNameOf(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The system's reason why a folder of the walk could not be read, asked again.
std::string whyUnreadable(const std::string& folder)
{
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return systemReason(errno);
    ::close(opened);
    return systemReason(EIO);  // readable now: it failed while it was read
}

}  // namespace

std::vector<BatchSource> gatherSources(const std::vector<std::string>& named, bool recursive)
{
    std::vector<BatchSource> sources;
    sources.reserve(named.size());
    for (const std::string& path : named) {
        if (!isFolder(path)) {
            sources.push_back({path, fileNameOf(path), std::nullopt, nullptr, false});
            continue;
        }
        if (!recursive) {
            // A folder is not a picture file, whatever its name says.
            sources.push_back(
                {path, fileNameOf(path),
                 messageWithCause(withCause(EFOpenError(path), std::string(commandMessages::folderWithoutRecursive))),
                 nullptr, false});
            continue;
        }
        WalkedFolder walked = filesBelow(path, namesABitmap);
        for (FoundFile& found : walked.files) {
            std::string foundPath = found.below.empty() ? path : pathBelow(path, found.below);
            std::optional<std::string> failure;
            if (found.unreadableFolder)
                failure = messageWithCause(withCause(EFOpenError(foundPath), whyUnreadable(foundPath)));
            sources.push_back(
                {std::move(foundPath), std::move(found.below), std::move(failure), walked.folder, found.link});
        }
    }
    return sources;
}

}  // namespace quorvanel
