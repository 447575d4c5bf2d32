#include "cli/ConsoleOutput.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "conversion/model/WideText.h"

namespace quorvanel {
namespace {

// The progress line's "erase to the end of the line". A console takes such sequences only once asked
// to (ENABLE_VIRTUAL_TERMINAL_PROCESSING, from Windows 10 on) and prints them as text otherwise: it is
// done here with the console's own call instead, the same everywhere.
constexpr std::string_view eraseToEndOfLine = "\x1b[K";

// How many bytes at the end of `text` begin what has not all come yet: a UTF-8 sequence, or the
// erasing sequence.
std::size_t unfinishedTail(const std::string& text)
{
    for (std::size_t length = eraseToEndOfLine.size() - 1; length > 0; --length)
        if (text.size() >= length && text.ends_with(eraseToEndOfLine.substr(0, length)))
            return length;
    const std::size_t lookBack = std::min<std::size_t>(text.size(), 3);
    for (std::size_t back = 1; back <= lookBack; ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for the lead
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

ConsoleStreamBuffer::int_type ConsoleStreamBuffer::overflow(int_type byte)
{
    if (traits_type::eq_int_type(byte, traits_type::eof()))
        return traits_type::not_eof(byte);
    pending_.push_back(traits_type::to_char_type(byte));
    if (byte == '\n' || byte == '\r')
        return writeWhole() ? byte : traits_type::eof();
    return byte;
}

std::streamsize ConsoleStreamBuffer::xsputn(const char* bytes, std::streamsize count)
{
    pending_.append(bytes, static_cast<std::size_t>(count));
    return writeWhole() ? count : 0;
}

int ConsoleStreamBuffer::sync()
{
    return writeWhole() ? 0 : -1;
}

bool ConsoleStreamBuffer::writeWhole()
{
    const std::size_t held = unfinishedTail(pending_);
    std::string_view ready = std::string_view(pending_).substr(0, pending_.size() - held);
    for (std::size_t erase; !failed_ && (erase = ready.find(eraseToEndOfLine)) != std::string_view::npos;) {
        writeText(ready.substr(0, erase));
        eraseRestOfLine();
        ready.remove_prefix(erase + eraseToEndOfLine.size());
    }
    writeText(ready);
    pending_.erase(0, pending_.size() - held);
    return !failed_;
}

void ConsoleStreamBuffer::writeText(std::string_view text)
{
    const std::wstring wide = wideOf(text);
    std::wstring_view left = wide;
    while (!left.empty() && !failed_) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 8192));
        failed_ = ::WriteConsoleW(console_, left.data(), chunk, &written, nullptr) == 0 || written == 0;
        left.remove_prefix(std::min<std::size_t>(written, left.size()));
    }
}

// Blanks the cursor's line from the cursor on, leaving the cursor where it is.
void ConsoleStreamBuffer::eraseRestOfLine()
{
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (failed_ || ::GetConsoleScreenBufferInfo(console_, &console) == 0)
        return;
    const auto rest = static_cast<DWORD>(std::max(0, console.dwSize.X - console.dwCursorPosition.X));
    DWORD blanked = 0;
    ::FillConsoleOutputCharacterW(console_, L' ', rest, console.dwCursorPosition, &blanked);
}

bool isConsole(void* handle) noexcept
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace quorvanel
