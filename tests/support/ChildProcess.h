// Tests that need a process of their own: a body run in a forked child (for resource limits, another
// user, a signal, state that stays changed), and the built programs run with chosen descriptors,
// input and signals.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvanel::test {

inline constexpr uid_t nobody = 65534;
inline constexpr unsigned childSeconds = 20;  // a child still running after this is taken to hang

struct ChildOutcome {
    std::optional<std::string> text;  // what the body returned; none when it could not run
    std::string whyNot;
};

// Runs `body` in a child process, as the unprivileged user nobody when asked and this process is root,
// and returns the text the body produced. A child that crashes or outlives childSeconds fails the test.
ChildOutcome runInChild(const std::function<std::string()>& body, bool unprivileged);

// Makes this process the user nobody (with no supplementary groups); returns why not, or "".
[[nodiscard]] std::string becomeNobody();

// Why another user cannot enter `folder` (a folder on its path that others may not search), or "". The
// checkout and build folders may well be such (a home folder is 0700); a temporary folder opened to all
// usually is not.
[[nodiscard]] std::string whyOthersCannotEnter(const std::string& folder);

// A copy of the program at `program`, executable by all, in `folder`, for a test that runs it as
// another user: the build folder itself may be out of that user's reach.
[[nodiscard]] std::string copyForEveryone(const std::string& program, const std::string& folder);

// What a finished program did.
struct ProgramResult {
    int waitStatus = 0;
    std::string out;
    std::string err;

    [[nodiscard]] bool exitedWith(int code) const;
    [[nodiscard]] bool killedBy(int signal) const;
    [[nodiscard]] std::string describe() const;  // "exit 1" or "killed by signal 15", for messages
};

struct ProgramSetup {
    std::vector<std::string> arguments = {};  // after the program's name
    std::string input = {};                   // written to standard input, which is then closed
    std::vector<int> closedDescriptors = {};  // of 0, 1 and 2: closed instead of connected to pipes
    std::function<void()> inChild = {};       // runs in the child just before exec (limits, user)
};

// A program started with pipes on its standard descriptors (except those set up closed), every signal
// at its default disposition and unblocked. finish() feeds the input, collects the output and waits.
class RunningProgram {
public:
    RunningProgram(const std::string& program, ProgramSetup setup);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();

    [[nodiscard]] pid_t pid() const { return pid_; }
    ProgramResult finish();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string pendingInput_;
};

ProgramResult runProgram(const std::string& program, ProgramSetup setup);

}  // namespace quorvanel::test
