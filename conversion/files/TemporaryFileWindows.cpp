#include <windows.h>

#include <cerrno>
#include <string>
#include <utility>

#include "conversion/files/TemporaryFile.h"
#include "conversion/files/WindowsFiles.h"

namespace quorvanel {
namespace {

// Gives the finished file the replaced one's attributes (hidden, system, archive...). ReplaceFileW does
// so on Windows, with the creation time and access rights; Wine's does not, and doing it here as well
// costs one call.
bool takeAttributesOf(const std::wstring& replaced, const std::wstring& file)
{
    const DWORD attributes = ::GetFileAttributesW(replaced.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && ::SetFileAttributesW(file.c_str(), attributes);
}

}  // namespace

TemporaryFile::TemporaryFile(int folder, Naming naming) : folder_(folder)
{
    if (naming == Naming::Unnamed) {
        errno = ENOTSUP;  // no unnamed files on Windows
        return;
    }
    auto made = TemporaryName::make(folder, [this](const char* name) {
        const auto path = pathIn(folder_, name);
        if (!path)
            return errno;
        // Shared only for deleting: nobody reads or writes it while it is made, and a cleanup may
        // remove it even while it is still open.
        const HANDLE handle = ::CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return lastErrno();
        file_ = descriptorOf(handle);
        return file_.valid() ? 0 : errno;
    });
    if (made)
        name_.emplace(std::move(*made));
}

bool TemporaryFile::writeAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(file_), bytes.data(), wanted, &written, nullptr) || written == 0) {
            lastErrno();
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

bool TemporaryFile::setModificationTime(const timespec& time)
{
    FILETIME written = fileTimeOf(time);
    if (::SetFileTime(handleOf(file_), nullptr, nullptr, &written))
        return true;
    lastErrno();
    return false;
}

bool TemporaryFile::syncData()
{
    if (::FlushFileBuffers(handleOf(file_)))
        return true;
    lastErrno();
    return false;
}

bool TemporaryFile::close()
{
    return file_.close();
}

// An existing file is replaced with ReplaceFileW, which keeps its attributes and access rights; the
// new one is moved into place, written through to the disk. A file held open by another program
// refuses both (EBUSY), and then stays as it was.
bool TemporaryFile::renameTo(const std::string& name)
{
    const auto from = pathIn(folder_, name_->name());
    const auto to = pathIn(folder_, name);
    if (!from || !to)
        return false;
    const bool replacing = ::GetFileAttributesW(to->c_str()) != INVALID_FILE_ATTRIBUTES;
    if (replacing && !takeAttributesOf(*to, *from)) {
        lastErrno();
        return false;
    }
    const bool moved =
        replacing
            ? ::ReplaceFileW(to->c_str(), from->c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
            : ::MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        lastErrno();
        return false;
    }
    name_->release();
    return true;
}

}  // namespace quorvanel
