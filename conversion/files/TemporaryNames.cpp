#include "conversion/files/TemporaryNames.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#ifdef _WIN32
#include "conversion/files/WindowsFiles.h"
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace quorvanel {
namespace {

enum SlotState : int {
    Free,
    Creating,  // the name is being written and its file made; only its own thread touches it
    Created,   // the name holds a file of ours
};

struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    char name[64] = {};
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the registry is read by a signal handler");

std::array<Slot, temporaryNameCapacity> slots;
// Set by removeTemporaryFilesInFlight. Both it and the slot states are sequentially consistent, so a
// thread that entered a slot before seeing it unset is seen by the remover's scan that follows.
std::atomic<bool> removing{false};
std::atomic<unsigned long> counter{0};

#ifdef _WIN32
// Windows runs a console control handler on a thread of its own, never on a thread that is making a
// name: there is nothing to block.
class AsynchronousSignalsBlocked {
public:
    AsynchronousSignalsBlocked() noexcept { }
};

void removeName(int folder, const char* name) noexcept
{
    (void)removeFileIn(folder, name);
}

void waitAMillisecond() noexcept
{
    ::Sleep(1);
}
#else
void removeName(int folder, const char* name) noexcept
{
    unlinkat(folder, name, 0);
}

void waitAMillisecond() noexcept
{
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
}

// Blocks every signal that is not the result of the thread's own fault, for the life of the object.
class AsynchronousSignalsBlocked {
public:
    AsynchronousSignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&all, synchronous);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
    AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;
    ~AsynchronousSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};
#endif

int reserveSlot()
{
    for (int i = 0; i < temporaryNameCapacity; ++i) {
        int expected = Free;
        if (slots[static_cast<std::size_t>(i)].state.compare_exchange_strong(expected, Creating))
            return i;
    }
    return -1;
}

// ".quorvanel-PID-N.tmp"
void writeFreshName(char (&name)[64])
{
    constexpr std::string_view prefix = ".quorvanel-";
    constexpr std::string_view suffix = ".tmp";
    char* at = std::copy(prefix.begin(), prefix.end(), name);
    at = std::to_chars(at, name + 32, ::getpid()).ptr;
    *at++ = '-';
    at = std::to_chars(at, name + 58, counter++).ptr;
    at = std::copy(suffix.begin(), suffix.end(), at);
    *at = '\0';
}

}  // namespace

void removeTemporaryFilesInFlight() noexcept
{
    removing = true;
    for (Slot& slot : slots) {
        int state = slot.state;
        // A thread between entering a name and making its file has signals blocked, so it is not this
        // one, and it finishes in the time of one system call.
        for (int waited = 0; state == Creating && waited < 1000; ++waited) {
            waitAMillisecond();
            state = slot.state;
        }
        if (state == Created)
            removeName(slot.folder, slot.name);
    }
}

std::optional<TemporaryName> TemporaryName::make(int folder, const std::function<int(const char* name)>& create)
{
    const AsynchronousSignalsBlocked blocked;
    const int index = reserveSlot();
    if (index < 0) {
        errno = EAGAIN;
        return std::nullopt;
    }
    Slot& slot = slots[static_cast<std::size_t>(index)];
    int error = ECANCELED;
    if (!removing) {
        slot.folder = folder;
        for (int attempt = 0; attempt < 100; ++attempt) {
            writeFreshName(slot.name);
            error = create(slot.name);
            if (error == 0) {
                slot.state = Created;
                return TemporaryName(index);
            }
            if (error != EEXIST)
                break;
        }
    }
    slot.state = Free;
    errno = error;
    return std::nullopt;
}

TemporaryName::TemporaryName(int slot) : slot_(slot)
{ }

TemporaryName::TemporaryName(TemporaryName&& other) noexcept : slot_(std::exchange(other.slot_, -1))
{ }

TemporaryName::~TemporaryName()
{
    if (slot_ < 0)
        return;
    const Slot& slot = slots[static_cast<std::size_t>(slot_)];
    removeName(slot.folder, slot.name);
    release();
}

const char* TemporaryName::name() const
{
    return slots[static_cast<std::size_t>(slot_)].name;
}

void TemporaryName::release() noexcept
{
    if (slot_ >= 0)
        slots[static_cast<std::size_t>(std::exchange(slot_, -1))].state = Free;
}

}  // namespace quorvanel
