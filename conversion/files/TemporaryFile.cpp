/*
 * Writes a new file beside its destination and then puts it in place, by one of two routes. An
 * unnamed file is written and then linked straight to a new name by publishAs; to replace a file
 * it goes through giveTemporaryName, close and renameTo. A named file starts at that later stage
 * with name_ already set. So name_ tells the routes apart, and while it is held its destructor
 * removes the file.
 */
#include "conversion/files/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace quorvanel {

TemporaryFile::TemporaryFile(int folder, Naming naming) : folder_(folder)
{
    if (naming == Naming::Unnamed) {
        file_ = FileDescriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        // The file is written before it is named, so it must be known now that it can be named: the
        // link through /proc needs /proc (the other way, a privilege, is not counted on).
        struct stat status { };
        if (file_.valid() && ::lstat(procPath().c_str(), &status) != 0)
            file_ = FileDescriptor();
        return;
    }
    // The errno goes back to make(), which answers EEXIST with another name; O_EXCL is what turns
    // a name already taken into that error instead of opening someone else's file.
    auto made = TemporaryName::make(folder, [this](const char* name) {
        file_ = FileDescriptor(::openat(folder_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        return file_.valid() ? 0 : errno;
    });
    if (made)
        name_.emplace(std::move(*made));
}

bool TemporaryFile::writeAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        // An interrupted write is tested first, because the next test would take its -1 for a real
        // failure.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool TemporaryFile::setMode(mode_t mode)
{
    return ::fchmod(file_.get(), mode) == 0;
}

bool TemporaryFile::setOwner(uid_t owner, gid_t group)
{
    return ::fchown(file_.get(), owner, group) == 0;
}

bool TemporaryFile::setModificationTime(const timespec& time)
{
    // futimens takes the access time first and the modification time second.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::futimens(file_.get(), times) == 0;
}

bool TemporaryFile::syncData()
{
    return ::fdatasync(file_.get()) == 0;
}

std::string TemporaryFile::procPath() const
{
    return "/proc/self/fd/" + std::to_string(file_.get());
}

int TemporaryFile::linkUnnamedAs(const char* name)
{
    // Linking through /proc works for everyone; linking the descriptor itself needs a privilege.
    if (::linkat(AT_FDCWD, procPath().c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // A taken name would fail the second way too, and giveTemporaryName needs EEXIST itself to try
    // a fresh name.
    if (errno == EEXIST)
        return EEXIST;
    return ::linkat(file_.get(), "", folder_, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

TemporaryFile::Publication TemporaryFile::publishAs(const std::string& name)
{
    // linkat never replaces an existing file, so a destination that appeared meanwhile is kept.
    // After NotPossible the file is still open and the caller can take the temporary name route.
    if (name_ || linkUnnamedAs(name.c_str()) != 0)
        return Publication::NotPossible;
    if (close())
        return Publication::Published;
    ::unlinkat(folder_, name.c_str(), 0);  // the name this call made
    return Publication::WriteFailed;
}

bool TemporaryFile::giveTemporaryName()
{
    if (name_)
        return true;
    auto made = TemporaryName::make(folder_, [this](const char* name) { return linkUnnamedAs(name); });
    if (made)
        name_.emplace(std::move(*made));
    return name_.has_value();
}

bool TemporaryFile::close()
{
    return file_.close();
}

bool TemporaryFile::renameTo(const std::string& name)
{
    // name_ must be set here. If the rename fails it stays held, so the temporary file is still
    // removed with this object.
    if (::renameat(folder_, name_->name(), folder_, name.c_str()) != 0)
        return false;
    name_->release();
    return true;
}

}  // namespace quorvanel
