#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>

namespace quorvanel::test {
namespace {

void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
}

}  // namespace

std::string becomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        return std::string("cannot become uid/gid 65534: ") + std::strerror(errno);
    return "";
}

std::string whyOthersCannotEnter(const std::string& folder)
{
    for (std::filesystem::path path = std::filesystem::absolute(folder);; path = path.parent_path()) {
        struct stat status { };
        if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return "other users cannot enter " + path.string();
        if (path == path.root_path())
            return "";
    }
}

std::string copyForEveryone(const std::string& program, const std::string& folder)
{
    const std::filesystem::path copy = std::filesystem::path(folder) / std::filesystem::path(program).filename();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    return copy.string();
}

ChildOutcome runInChild(const std::function<std::string()>& body, bool unprivileged)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {std::nullopt, "no pipe"};
    const pid_t child = ::fork();
    if (child < 0)
        return {std::nullopt, "cannot fork"};
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(childSeconds);
        std::string text = "+";
        std::string whyNot;
        if (unprivileged && ::geteuid() == 0 && !(whyNot = becomeNobody()).empty()) {
            text = "-" + whyNot;
        } else {
            try {
                text += body();
            } catch (const std::exception& error) {
                text += std::string("unexpected exception: ") + error.what();
            }
        }
        writeAll(pipeEnds[1], text);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child was killed by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
        return {std::nullopt, "the child died"};
    }
    if (text.empty() || text[0] != '+')
        return {std::nullopt, text.empty() ? "the child said nothing" : text.substr(1)};
    return {text.substr(1), ""};
}

bool ProgramResult::exitedWith(int code) const
{
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == code;
}

bool ProgramResult::killedBy(int signal) const
{
    return WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == signal;
}

std::string ProgramResult::describe() const
{
    if (WIFEXITED(waitStatus))
        return "exit " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus))
        return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
    return "wait status " + std::to_string(waitStatus);
}

RunningProgram::RunningProgram(const std::string& program, ProgramSetup setup) : pendingInput_(std::move(setup.input))
{
    // A program that stops reading its input must not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    const auto closed = [&](int fd) {
        return std::find(setup.closedDescriptors.begin(), setup.closedDescriptors.end(), fd) !=
               setup.closedDescriptors.end();
    };
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    for (int fd = 0; fd < 3; ++fd) {
        if (!closed(fd) && ::pipe2(pipes[fd], O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe";
    }
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
        for (int fd = 0; fd < 3; ++fd) {
            if (closed(fd))
                ::close(fd);
            else
                ::dup2(pipes[fd][fd == 0 ? 0 : 1], fd);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        ::alarm(childSeconds);
        if (setup.inChild)
            setup.inChild();
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid_ < 0)
        ADD_FAILURE() << "cannot fork";
    input_ = pipes[0][1];
    out_ = pipes[1][0];
    err_ = pipes[2][0];
    for (int fd = 0; fd < 3; ++fd)
        closeIfOpen(pipes[fd][fd == 0 ? 0 : 1]);
}

RunningProgram::~RunningProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    closeIfOpen(input_);
    closeIfOpen(out_);
    closeIfOpen(err_);
}

ProgramResult RunningProgram::finish()
{
    ProgramResult result;
    std::size_t written = 0;
    if (input_ >= 0 && pendingInput_.empty())
        closeIfOpen(input_);
    // Feeds the input and drains both outputs together, so that neither side waits for the other.
    while (input_ >= 0 || out_ >= 0 || err_ >= 0) {
        pollfd watched[3] = {{input_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(watched, 3, -1) < 0 && errno != EINTR)
            break;
        if (input_ >= 0 && watched[0].revents != 0) {
            const ssize_t n = ::write(input_, pendingInput_.data() + written, pendingInput_.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if (n <= 0 || written == pendingInput_.size())
                closeIfOpen(input_);
        }
        for (auto [fd, text, index] : {std::tuple{&out_, &result.out, 1}, std::tuple{&err_, &result.err, 2}}) {
            if (*fd >= 0 && watched[index].revents != 0) {
                char chunk[65536];
                const ssize_t n = ::read(*fd, chunk, sizeof chunk);
                if (n > 0)
                    text->append(chunk, static_cast<std::size_t>(n));
                else
                    closeIfOpen(*fd);
            }
        }
    }
    ::waitpid(pid_, &result.waitStatus, 0);
    pid_ = -1;
    return result;
}

ProgramResult runProgram(const std::string& program, ProgramSetup setup)
{
    RunningProgram running(program, std::move(setup));
    return running.finish();
}

}  // namespace quorvanel::test
