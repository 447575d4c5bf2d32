#include "cli/ConsoleOutput.h"

#include <windows.h>

#include <algorithm>

#include "cli/WideText.h"

namespace quorvanel {
namespace {

// How many bytes at the end of `text` begin a UTF-8 sequence whose last byte has not come yet.
std::size_t unfinishedTail(const std::string& text)
{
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
    const std::wstring wide = wideFromUtf8(std::string_view(pending_).substr(0, pending_.size() - held));
    pending_.erase(0, pending_.size() - held);
    std::wstring_view left = wide;
    while (!left.empty() && !failed_) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 8192));
        failed_ = ::WriteConsoleW(console_, left.data(), chunk, &written, nullptr) == 0 || written == 0;
        left.remove_prefix(std::min<std::size_t>(written, left.size()));
    }
    return !failed_;
}

bool isConsole(void* handle) noexcept
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace quorvanel
