#include "conversion/files/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "conversion/files/FileDescriptor.h"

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
    dev_t device;
    ino_t inode;

    bool operator==(const FolderIdentity&) const = default;
};

enum class EntryKind { Folder, File, Other };

// What an entry is, without following a link to a folder; a link to a regular file is a file.
EntryKind kindOf(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return EntryKind::Folder;
    if (entry.d_type == DT_REG)
        return EntryKind::File;
    struct stat status {};
    if (entry.d_type == DT_UNKNOWN) {  // file systems that do not say: ask
        if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        if (S_ISDIR(status.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(status.st_mode))
            return EntryKind::File;
        if (!S_ISLNK(status.st_mode))
            return EntryKind::Other;
    } else if (entry.d_type != DT_LNK) {
        return EntryKind::Other;
    }
    // A link: followed only to see whether it leads to a regular file (a dangling link or a loop of
    // links does not).
    return ::fstatat(folder, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode) ? EntryKind::File
                                                                                       : EntryKind::Other;
}

class Walk {
public:
    explicit Walk(const std::function<bool(std::string_view)>& wanted) : wanted_(wanted) {}

    // Lists the folder open as `folder`, found at `below`, and every folder under it.
    void enter(FileDescriptor folder, const std::string& below)
    {
        struct stat status {};
        if (!folder.valid() || ::fstat(folder.get(), &status) != 0) {
            found_.push_back({below, true});
            return;
        }
        const FolderIdentity identity{status.st_dev, status.st_ino};
        if (std::ranges::find(ancestors_, identity) != ancestors_.end())
            return;  // already being listed, higher up
        const Directory directory = openDirectory(std::move(folder));
        if (!directory) {
            found_.push_back({below, true});
            return;
        }
        ancestors_.push_back(identity);
        const int descriptor = ::dirfd(directory.get());
        errno = 0;
        while (const dirent* entry = ::readdir(directory.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                take(descriptor, *entry, below.empty() ? std::string(name) : pathBelow(below, name));
            errno = 0;
        }
        if (errno != 0)
            found_.push_back({below, true});
        ancestors_.pop_back();
    }

    [[nodiscard]] std::vector<FoundFile> found() &&
    {
        std::ranges::sort(found_, {}, &FoundFile::below);
        return std::move(found_);
    }

private:
    void take(int folder, const dirent& entry, const std::string& below)
    {
        switch (kindOf(folder, entry)) {
        case EntryKind::Folder:
            // O_NOFOLLOW: a folder swapped for a link since it was listed is not followed either.
            enter(FileDescriptor(::openat(folder, entry.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                  below);
            break;
        case EntryKind::File:
            if (wanted_(entry.d_name))
                found_.push_back({below, false});
            break;
        case EntryKind::Other:
            break;
        }
    }

    const std::function<bool(std::string_view)>& wanted_;
    std::vector<FolderIdentity> ancestors_;
    std::vector<FoundFile> found_;
};

}  // namespace

std::vector<FoundFile> filesBelow(std::string_view folder, const std::function<bool(std::string_view name)>& wanted)
{
    Walk walk(wanted);
    walk.enter(FileDescriptor(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), "");
    return std::move(walk).found();
}

std::string pathBelow(std::string_view folder, std::string_view below)
{
    std::string path(folder);
    if (!path.ends_with('/'))
        path += '/';
    path += below;
    return path;
}

int makeFoldersBelow(std::string_view root, std::string_view path)
{
    const std::size_t start = root.ends_with('/') ? root.size() : root.size() + 1;
    for (auto slash = path.find('/', start); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        if (::mkdir(std::string(path.substr(0, slash)).c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

}  // namespace quorvanel
