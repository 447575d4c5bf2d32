#include "conversion/files/InPlaceReplacement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "conversion/files/DestinationFailures.h"
#include "conversion/files/FileDescriptor.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// A first buffer for the new content: the size of the file it replaces, which it likely resembles.
constexpr std::size_t smallestGuess = std::size_t{64} << 10;

// Sets the file's blocks aside for `size` bytes without changing its size or content. A file system
// that cannot reserve is written without; any other refusal (a full disk, a quota) ends here.
void reserveRoom(int file, std::uint64_t size, std::string_view shown)
{
    if (size == 0 || ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        cannotWrite(shown, errno);
}

// A file size limit below the new size would stop the writing part way, the file half overwritten.
void refuseBeyondSizeLimit(std::uint64_t size, std::string_view shown)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        cannotWrite(shown, EFBIG);
}

void writeAllAt(int file, std::span<const std::uint8_t> bytes, std::string_view shown)
{
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count =
            ::pwrite(file, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            cannotWrite(shown, count < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

void overwriteInPlace(int folder, const std::string& name, std::string_view shown,
                      const std::function<void(ByteSink& file)>& write, const std::optional<timespec>& modificationTime)
{
    // Not through a link, and not blocking on a FIFO put in the file's place meanwhile.
    const FileDescriptor file(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        cannotCreate(shown, errno);
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        cannotCreate(shown, errno);
    if (!S_ISREG(status.st_mode))
        throw withCause(EFCreateError(shown), "not a regular file");

    MemorySink memory(std::max(static_cast<std::size_t>(status.st_size), smallestGuess));
    write(memory);
    const ByteBuffer content = memory.take();
    const std::uint64_t size = content.size();

    refuseBeyondSizeLimit(size, shown);
    reserveRoom(file.get(), size, shown);
    writeAllAt(file.get(), content.span(), shown);
    if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0 || ::fdatasync(file.get()) != 0)
        cannotWrite(shown, errno);
    const timespec times[2] = {{0, UTIME_OMIT}, modificationTime.value_or(timespec{0, UTIME_OMIT})};
    if (modificationTime && ::futimens(file.get(), times) != 0)
        cannotCreate(shown, errno);
}

}  // namespace quorvanel
