#include <windows.h>

#include <cerrno>
#include <filesystem>

#include "cli/ConsoleOutput.h"
#include "cli/DestinationChecks.h"
#include "cli/WideText.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

bool namesATerminal(const std::string& path)
{
    // Opening an existing file for writing without truncating it changes nothing in it.
    const HANDLE opened = ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    const bool terminal = ::GetFileType(opened) == FILE_TYPE_CHAR && isConsole(opened);
    ::CloseHandle(opened);
    return terminal;
}

std::optional<std::string> unusableFolder(const std::string& path)
{
    // The C runtime's errno under std::filesystem: the same reasons, in the same words, as on Linux.
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(wideFromUtf8(path)), error);
    if (error)
        return systemReason(error.value());
    if (!std::filesystem::is_directory(status))
        return systemReason(ENOTDIR);
    return std::nullopt;
}

}  // namespace quorvanel
