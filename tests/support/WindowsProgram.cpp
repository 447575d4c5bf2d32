/*
 * Starts a child process with its three standard streams on pipes and collects its exit code and
 * output. The constructor makes the pipes, starts the child and sets two threads reading what it
 * writes; finish() then writes the pending input, closes that pipe, joins the readers and waits
 * for the exit. The readers append straight into the object's own strings, so finish() takes those
 * only after the joins. An object dropped without finish() ends its child by force.
 */
#include "tests/support/WindowsProgram.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "conversion/model/WideText.h"

namespace quorvanel::test {
namespace {

// One argument as the parsing of a command line reads it back: in quotes, a run of backslashes doubled
// where a quote follows it.
std::wstring quoted(const std::wstring& argument)
{
    // Backslashes are literal unless a quote follows, so they are counted and written only once
    // the next character is known: a\"b has one before its quote, which becomes 1 * 2 + 1 = 3.
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// A pipe whose one end the child inherits.
struct Pipe {
    HANDLE parentEnd = nullptr;
    HANDLE childEnd = nullptr;
};

Pipe makePipe(bool childReads)
{
    // Both ends start out inheritable and the parent's end then loses the flag. A child holding a
    // copy of the write end of its own input would never see that input end.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (::CreatePipe(&readEnd, &writeEnd, &inherited, 0) == 0)
        throw std::runtime_error("CreatePipe failed");
    Pipe pipe{childReads ? writeEnd : readEnd, childReads ? readEnd : writeEnd};
    ::SetHandleInformation(pipe.parentEnd, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

std::thread readAll(HANDLE from, std::string& into)
{
    return std::thread([from, &into] {
        char buffer[65536];
        DWORD got = 0;
        while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0)
            into.append(buffer, got);
        ::CloseHandle(from);
    });
}

// The command line CreateProcessW is given for `program` and `arguments`.
std::wstring windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::wstring line = quoted(wideOf(program));
    for (const auto& argument : arguments)
        line += L" " + quoted(wideOf(argument));
    return line;
}

}  // namespace

WindowsProgram::WindowsProgram(const std::string& program, WindowsProgramSetup setup)
        : pendingInput_(std::move(setup.input))
{
    const Pipe in = makePipe(true);
    const Pipe out = makePipe(false);
    const Pipe err = makePipe(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.childEnd;
    startup.hStdOutput = out.childEnd;
    startup.hStdError = err.childEnd;
    std::wstring line = windowsCommandLine(program, setup.arguments);
    PROCESS_INFORMATION started{};
    // Suspended, so that the affinity is in force before the child runs its first instruction.
    const DWORD flags = CREATE_SUSPENDED;
    const std::wstring folder = wideOf(setup.workingFolder);
    // Under Wine a start now and then fails while another suite starts programs too: tried three times.
    BOOL made = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && made == 0; ++attempt) {
        if (attempt > 0)
            ::Sleep(200);
        made = ::CreateProcessW(wideOf(program).c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                folder.empty() ? nullptr : folder.c_str(), &startup, &started);
        error = made ? 0 : ::GetLastError();  // read before any other call sets it again
    }
    ::CloseHandle(in.childEnd);
    ::CloseHandle(out.childEnd);
    ::CloseHandle(err.childEnd);
    input_ = in.parentEnd;
    // Reading starts before any input is written: a child that fills its output pipe before it
    // reads its input would otherwise block, and finish() with it.
    outReader_ = readAll(out.parentEnd, out_);
    errReader_ = readAll(err.parentEnd, err_);
    // With the child ends closed, both readers meet the end of their pipes, so finish() can join
    // them. A thread still joinable when the members are destroyed would terminate the test
    // program.
    if (made == 0) {
        finish();
        throw std::runtime_error("cannot start " + program + " (Windows error " + std::to_string(error) + ")");
    }
    if (setup.affinity != 0)
        ::SetProcessAffinityMask(started.hProcess, setup.affinity);
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
}

WindowsProgram::~WindowsProgram()
{
    if (process_ != nullptr) {
        ::TerminateProcess(process_, 1);
        finish();
    }
}

WindowsProgramResult WindowsProgram::finish()
{
    if (input_ != nullptr) {
        DWORD written = 0;
        std::size_t at = 0;
        // A child that exits without reading everything makes WriteFile fail; the rest of the
        // input is dropped and the result is still collected.
        while (at < pendingInput_.size() &&
               ::WriteFile(input_, pendingInput_.data() + at, static_cast<DWORD>(pendingInput_.size() - at), &written,
                           nullptr) != 0)
            at += written;
        ::CloseHandle(input_);
        input_ = nullptr;
    }
    if (outReader_.joinable())
        outReader_.join();
    if (errReader_.joinable())
        errReader_.join();
    WindowsProgramResult result{0, std::move(out_), std::move(err_)};
    if (process_ != nullptr) {
        ::WaitForSingleObject(process_, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process_, &status);
        result.status = status;
        ::CloseHandle(process_);
        process_ = nullptr;
    }
    return result;
}

WindowsProgramResult runWindowsProgram(const std::string& program, WindowsProgramSetup setup)
{
    return WindowsProgram(program, std::move(setup)).finish();
}

}  // namespace quorvanel::test
