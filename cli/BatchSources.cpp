/*
 * Turns the paths of the command line into the batch's list of sources, keeping their order. A
 * path that is not a folder goes in as it stands; a folder is walked by filesBelow with
 * namesABitmap as its filter, or becomes a source that carries a failure. Failures are stored as
 * text in the list, so one bad folder does not end the gathering.
 */
#include "cli/BatchSources.h"

#include "cli/CommandMessages.h"
#include "cli/CommandOptions.h"
#include "conversion/PathRules.h"
#include "conversion/PictureKinds.h"
#include "conversion/files/FileStatus.h"
#include "conversion/files/FolderTree.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

bool namesABitmap(std::string_view name)
{
    // A name whose extension has no registered kind gives no result here and is left out.
    const auto kind = findPictureKind(pictureExtension(name));
    return kind && kind->graphicClass == GraphicClass::Bitmap;
}

// A folder, or a symbolic link to one: named on the command line, a link is followed.
bool isFolder(const std::string& path)
{
    // The standard stream's name is tested first, so "-" is never looked up as a folder.
    return path != standardStreamName && fileKindOf(FileLocation(path)) == FileKind::Folder;
}

// The last component of a path, trailing slashes aside.
std::string fileNameOf(std::string_view path)
{
    // "fotos/2019//" gives "2019"; the size check leaves "/" itself whole.
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::vector<BatchSource> gatherSources(const std::vector<std::string>& named, bool recursive)
{
    std::vector<BatchSource> sources;
    sources.reserve(named.size());
    for (const std::string& path : named) {
        if (!isFolder(path)) {
            sources.push_back({path, fileNameOf(path), std::nullopt});
            continue;
        }
        if (!recursive) {
            // A folder is not a picture file, whatever its name says.
            sources.push_back(
                {path, fileNameOf(path),
                 messageWithCause(withCause(EFOpenError(path), std::string(commandMessages::folderWithoutRecursive)))});
            continue;
        }
        WalkedFolder walked = filesBelow(path, namesABitmap);
        for (FoundFile& found : walked.files) {
            // An empty path below stands for the named folder itself.
            std::string foundPath = found.below.empty() ? path : pathBelow(path, found.below);
            std::optional<std::string> failure;
            if (found.unreadableFolder)
                failure = messageWithCause(withCause(EFOpenError(foundPath), systemReason(found.error)));
            FileLocation file = walked.folder ? FileLocation(walked.folder, found.below, foundPath, found.link)
                                              : FileLocation(foundPath);
            // The path below is moved only here, since foundPath and file are both built from it
            // first.
            sources.push_back({std::move(file), std::move(found.below), std::move(failure)});
        }
    }
    return sources;
}

}  // namespace quorvanel
