// The temporary names this process has in flight, kept where a signal handler can reach them. A name
// is entered from just before the system call that creates it until the file is renamed away or
// removed, so that removeTemporaryFilesInFlight() can take away every file this process created and
// nothing else. The entries are fixed slots with atomic states: no lock, no allocation, nothing a
// handler cannot touch.
#pragma once

#include <cerrno>
#include <functional>
#include <optional>

namespace quorvanel {

inline constexpr int temporaryNameCapacity = 1024;

// Removes every temporary file in flight and lets no new temporary name be made afterwards. For the
// handler of a signal that ends the process: async-signal-safe, and it never removes a file another
// process made. A thread caught in the middle of creating a name is waited for, for up to a second.
void removeTemporaryFilesInFlight() noexcept;

// One temporary name, ".quorvanel-PID-N.tmp", in a folder that stays open while the name is held.
// Removes its file when it goes, unless released first.
class TemporaryName {
public:
    // Makes a fresh name and calls `create` with it until that returns something other than EEXIST.
    // `create` makes the file under the name in `folder` and returns 0 or an errno value. Signals are
    // blocked on this thread meanwhile, so that a handler never waits for its own thread. Returns
    // nothing, with errno set, when the file could not be made (ECANCELED once the names in flight
    // were removed, EAGAIN when every entry is taken).
    [[nodiscard]] static std::optional<TemporaryName> make(int folder,
                                                           const std::function<int(const char* name)>& create);

    TemporaryName(TemporaryName&& other) noexcept;
    TemporaryName& operator=(TemporaryName&&) = delete;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName();

    [[nodiscard]] const char* name() const;

    // The name no longer refers to our file (a rename took it): forget it without removing anything.
    void release() noexcept;

private:
    explicit TemporaryName(int slot);

    int slot_ = -1;  // -1 once released or moved from
};

}  // namespace quorvanel
