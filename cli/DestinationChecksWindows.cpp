#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "cli/ConsoleOutput.h"
#include "cli/DestinationChecks.h"
#include "conversion/model/Exceptions.h"
#include "conversion/model/WideText.h"

namespace quorvanel {

namespace {

// Whether the path's last name is one of the console's devices (CON, CONOUT$, CONIN$, in any case:
// alone, as \\.\CON, or after a folder, which Windows 10 ignores for them). Nothing else is opened
// to look: opening a named pipe would take one of its instances from the program it serves.
bool consoleDeviceName(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/:");
    std::wstring name = path.substr(separator == std::wstring::npos ? 0 : separator + 1);
    std::ranges::transform(name, name.begin(), [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; });
    return name == L"CON" || name == L"CONOUT$" || name == L"CONIN$";
}

}  // namespace

bool namesATerminal(const std::string& path)
{
    const std::wstring wide = wideOf(path);
    if (!consoleDeviceName(wide))
        return false;
    // CON itself cannot be opened for reading and writing at once, which GetConsoleMode needs: the
    // console's screen is what any of the names writes to.
    const HANDLE opened =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    const auto status = std::filesystem::status(std::filesystem::path(wideOf(path)), error);
    if (error)
        return systemReason(error.value());
    if (!std::filesystem::is_directory(status))
        return systemReason(ENOTDIR);
    return std::nullopt;
}

}  // namespace quorvanel
