#include "conversion/files/DestinationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "conversion/Exceptions.h"
#include "conversion/files/FileDescriptor.h"

namespace quorvanel {
namespace {

// Where the bytes really go: a symbolic link is followed, so that its target is replaced and the link
// kept, as writing through the link would.
std::string resolvedTarget(const std::string& destination)
{
    struct stat status {};
    if (::lstat(destination.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(destination.c_str(), nullptr), &std::free);
        if (resolved)
            return resolved.get();
    }
    return destination;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file lives until it is renamed; until then this removes it on any way out.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder, mode_t mode)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && !file_.valid(); ++attempt) {
            path_ = folder + "/.quorvanel-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
            file_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (!file_.valid() && errno != EEXIST)
                break;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!renamed_)
            ::unlink(path_.c_str());
    }

    [[nodiscard]] bool created() const { return file_.valid(); }

    [[nodiscard]] bool writeAll(std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    }

    [[nodiscard]] bool close() { return file_.close(); }

    [[nodiscard]] bool renameTo(const std::string& target)
    {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    FileDescriptor file_;
    bool renamed_ = false;
};

}  // namespace

void replaceFileContents(std::string_view destination, std::span<const std::uint8_t> bytes)
{
    const std::string target = resolvedTarget(std::string(destination));

    // A new file gets the usual permissions; a replaced one keeps its own.
    mode_t mode = 0666;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0)
            throw EFCreateError(destination);
        mode = existing.st_mode & 07777;
    }

    TemporaryFile temporary(folderOf(target), mode);
    if (!temporary.created())
        throw EFCreateError(destination);
    if (!temporary.writeAll(bytes) || !temporary.close())
        throw EWriteError();
    if (!temporary.renameTo(target))
        throw EFCreateError(destination);
}

}  // namespace quorvanel
