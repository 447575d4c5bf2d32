// Windows only: a program run as a child the Windows way (CreateProcessW), its arguments quoted as the
// C runtime's and CommandLineToArgvW's parsing reads them back, its standard streams on pipes. The
// POSIX runner (ChildProcess.h) forks, which Windows cannot.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace quorvanel::test {

struct WindowsProgramSetup {
    std::vector<std::string> arguments = {};  // UTF-8, after the program's name
    std::string input = {};                   // written to standard input, which is then closed
    std::uintptr_t affinity = 0;              // processors the child may run on; 0: this process's
    std::string workingFolder = {};           // UTF-8; empty: this process's
};

struct WindowsProgramResult {
    unsigned long status = 0;  // the exit code
    std::string out;
    std::string err;
};

class WindowsProgram {
public:
    WindowsProgram(const std::string& program, WindowsProgramSetup setup);
    WindowsProgram(const WindowsProgram&) = delete;
    WindowsProgram& operator=(const WindowsProgram&) = delete;
    ~WindowsProgram();

    WindowsProgramResult finish();

private:
    void* process_ = nullptr;  // HANDLEs
    void* input_ = nullptr;
    std::string pendingInput_;
    std::string out_;
    std::string err_;
    std::thread outReader_;
    std::thread errReader_;
};

WindowsProgramResult runWindowsProgram(const std::string& program, WindowsProgramSetup setup = {});

}  // namespace quorvanel::test
