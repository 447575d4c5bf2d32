// Windows only: text for a console window. The program's messages are UTF-8; a console shows them
// rightly only when given UTF-16 through WriteConsoleW (bytes would be read in its code page, and
// "fotografía_日本.bmp" garbled). Standard output or error redirected to a file or pipe gets the UTF-8
// bytes themselves instead, as on Linux.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace quorvanel {

// A stream buffer that writes to a console handle. A UTF-8 sequence split between two writes is held
// back until its last byte comes; the progress line's ESC [ K is done by the console's own calls.
class ConsoleStreamBuffer final : public std::streambuf {
public:
    explicit ConsoleStreamBuffer(void* console) : console_(console) { }

protected:
    int_type overflow(int_type byte) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool writeWhole();
    void writeText(std::string_view text);
    void eraseRestOfLine();

    void* console_;  // a HANDLE
    std::string pending_;
    bool failed_ = false;
};

// Whether `handle` is a console window (and not a file, a pipe or the NUL device).
[[nodiscard]] bool isConsole(void* handle) noexcept;

}  // namespace quorvanel
