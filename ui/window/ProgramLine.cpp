/*
 * Collects the program's arguments as Qt strings and connects standard output to a console, with
 * one pair of functions for Windows and a simpler pair for other systems.
 */
#include "ui/window/ProgramLine.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#endif

namespace quorvanel {

#ifdef _WIN32

QStringList programLine(int, char*[])
{
    QStringList line;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // A failed split gives an empty list, without even the program's name.
    if (!arguments)
        return line;
    for (int i = 0; i < count; ++i)
        line << QString::fromWCharArray(arguments[i]);
    ::LocalFree(arguments);
    return line;
}

void reachStartingConsole()
{
    // Tested before attaching, since a new console can change the standard handles. With only
    // output sent to a file, just stderr is reopened below.
    const bool outputRedirected = ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool errorRedirected = ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    if (outputRedirected && errorRedirected)
        return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    ::SetConsoleOutputCP(CP_UTF8);
    if (!outputRedirected)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!errorRedirected)
        (void)std::freopen("CONOUT$", "w", stderr);
}

#else

QStringList programLine(int argc, char* argv[])
{
    QStringList line;
    for (int i = 0; i < argc; ++i)
        line << QString::fromLocal8Bit(argv[i]);
    return line;
}

void reachStartingConsole()
{ }

#endif

}  // namespace quorvanel
