#include "conversion/files/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_set>
#include <utility>

#include "conversion/files/FileLocation.h"

namespace quorvanel {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// An open folder, readable entry by entry; empty when it could not be opened. Owns the descriptor.
Directory openDirectory(FileDescriptor folder)
{
    if (!folder.valid())
        return nullptr;
    Directory directory(::fdopendir(folder.get()));
    if (directory)
        (void)folder.release();  // the directory stream closes it now
    return directory;
}

struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
    std::size_t operator()(const FolderIdentity& identity) const noexcept
    {
        return std::hash<ino_t>{}(identity.inode) * 1'000'003 ^ std::hash<dev_t>{}(identity.device);
    }
};

std::optional<FolderIdentity> identityOf(const FileDescriptor& folder)
{
    struct stat status { };
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0)
        return std::nullopt;
    return FolderIdentity{status.st_dev, status.st_ino};
}

enum class EntryKind { Folder, File, Link, Other };

// What an entry is, without following a link.
EntryKind kindOf(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return EntryKind::Folder;
    if (entry.d_type == DT_REG)
        return EntryKind::File;
    struct stat status { };
    if (entry.d_type == DT_UNKNOWN) {  // file systems that do not say: ask
        if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        if (S_ISDIR(status.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(status.st_mode))
            return EntryKind::File;
        return S_ISLNK(status.st_mode) ? EntryKind::Link : EntryKind::Other;
    }
    return entry.d_type == DT_LNK ? EntryKind::Link : EntryKind::Other;
}

void appendName(std::string& path, std::string_view name)
{
    if (!path.empty())
        path += '/';
    path += name;
}

// Depth first, with a list of levels in place of a stack of calls. Only the deepest level's folder is
// open; the walk climbs back through "..", checked to be the folder it came down from.
class Walk {
public:
    Walk(std::shared_ptr<const FileDescriptor> root, const std::function<bool(std::string_view)>& wanted)
            : root_(std::move(root)), wanted_(wanted)
    { }

    void run()
    {
        if (!enter(FileDescriptor(::openat(root_->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))))
            return;
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.folders.empty()) {
                leave();
                continue;
            }
            const std::string name = std::move(level.folders.back());
            level.folders.pop_back();
            const std::size_t length = path_.size();
            appendName(path_, name);
            // O_NOFOLLOW: a folder swapped for a link since it was listed is not followed either.
            if (!enter(FileDescriptor(
                    ::openat(current_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))))
                path_.resize(length);
        }
    }

    [[nodiscard]] std::vector<FoundFile> found() &&
    {
        std::ranges::sort(found_, {}, &FoundFile::below);
        return std::move(found_);
    }

private:
    struct Level {
        FolderIdentity identity;
        std::vector<std::string> folders;  // the folders in it still to be entered
        std::size_t pathLength = 0;        // of its path below the root
    };

    // Lists the folder open as `folder`, whose path is path_, and makes it the deepest level. False
    // when it is not to be walked further: unreadable, or already being walked higher up. The first
    // step that fails says why (its errno, taken at once: asking again later could succeed).
    bool enter(FileDescriptor folder)
    {
        int error = folder.valid() ? 0 : errno;
        const auto identity = identityOf(folder);
        if (identity && ancestors_.contains(*identity))
            return false;
        if (error == 0 && !identity)
            error = errno;
        FileDescriptor kept;
        if (error == 0) {
            kept = FileDescriptor(::openat(folder.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
            error = kept.valid() ? 0 : errno;
        }
        Directory directory;
        if (error == 0) {
            directory = openDirectory(std::move(folder));
            error = directory ? 0 : errno;
        }
        if (error != 0) {
            found_.push_back({path_, true, false, error});
            return false;
        }
        Level level{*identity, {}, path_.size()};
        const int descriptor = ::dirfd(directory.get());
        errno = 0;
        while (const dirent* entry = ::readdir(directory.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                take(descriptor, *entry, level);
            errno = 0;
        }
        if (errno != 0)
            found_.push_back({path_, true, false, errno});
        ancestors_.insert(*identity);
        levels_.push_back(std::move(level));
        current_ = std::move(kept);
        return true;
    }

    void take(int folder, const dirent& entry, Level& level)
    {
        const EntryKind kind = kindOf(folder, entry);
        if (kind == EntryKind::Folder) {
            level.folders.emplace_back(entry.d_name);
            return;
        }
        if (kind == EntryKind::Other || !wanted_(entry.d_name))
            return;
        std::string below = path_;
        appendName(below, entry.d_name);
        if (kind == EntryKind::Link && !leadsToAFileWithin(below))
            return;
        found_.push_back({std::move(below), false, kind == EntryKind::Link});
    }

    // Whether the link at `below` leads to a regular file beneath the walked folder: followed as the
    // conversion will follow it, so that nothing outside is even looked at (a dangling link, a loop of
    // links, or a link out of the tree is no file).
    [[nodiscard]] bool leadsToAFileWithin(const std::string& below) const
    {
        const FileDescriptor file = openLocation(FileLocation(root_, below, below, true), O_PATH);
        struct stat status { };
        return file.valid() && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
    }

    // Done with the deepest level: back to the one above. A parent that was moved or replaced meanwhile
    // cannot be walked further, and says so.
    void leave()
    {
        ancestors_.erase(levels_.back().identity);
        levels_.pop_back();
        if (levels_.empty())
            return;
        Level& parent = levels_.back();
        path_.resize(parent.pathLength);
        current_ = backTo(parent.identity);
        if (!current_.valid() && !parent.folders.empty()) {
            found_.push_back({path_, true, false, errno});
            parent.folders.clear();
        }
    }

    FileDescriptor backTo(const FolderIdentity& parent)
    {
        FileDescriptor up(::openat(current_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (identityOf(up) == parent)
            return up;
        // ".." led elsewhere (the folder was moved): the path from the root, if it is still the parent.
        FileDescriptor again = openFolderBeneath(root_->get(), path_);
        if (identityOf(again) == parent)
            return again;
        if (again.valid())
            errno = ENOENT;  // another folder stands at its path now
        return FileDescriptor();
    }

    std::shared_ptr<const FileDescriptor> root_;
    const std::function<bool(std::string_view)>& wanted_;
    std::vector<Level> levels_;
    std::unordered_set<FolderIdentity, FolderIdentityHash> ancestors_;
    std::string path_;        // the deepest level's path below the root
    FileDescriptor current_;  // the deepest level's folder
    std::vector<FoundFile> found_;
};

}  // namespace

WalkedFolder filesBelow(std::string_view folder, const std::function<bool(std::string_view name)>& wanted)
{
    FileDescriptor opened(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid())
        return {nullptr, {{"", true, false, errno}}};
    auto root = std::make_shared<const FileDescriptor>(std::move(opened));
    Walk walk(root, wanted);
    walk.run();
    return {std::move(root), std::move(walk).found()};
}

std::string pathBelow(std::string_view folder, std::string_view below)
{
    std::string path(folder);
    if (!path.ends_with('/'))
        path += '/';
    path += below;
    return path;
}

namespace {

int makeFoldersBelow(int root, std::string_view below)
{
    FileDescriptor current(::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        return errno;
    for (auto slash = below.find('/'); slash != std::string_view::npos; slash = below.find('/')) {
        const std::string name(below.substr(0, slash));
        below.remove_prefix(slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        current = FileDescriptor(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!current.valid())
            return errno;
    }
    return 0;
}

}  // namespace

int makeFoldersFor(const FileLocation& file)
{
    return file.folder ? makeFoldersBelow(file.folder->get(), file.path) : 0;
}

}  // namespace quorvanel
