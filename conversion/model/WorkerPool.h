// Runs one piece of work on several threads at once, this thread among them: the one place where the
// conversion's threads start (a batch's workers, a picture's stripes). Each starts on a stack of the
// pool's own size, far smaller than the usual 8 MiB, since many of the usual stacks would fill a
// limited address space before any work began. A thread that cannot be started (a process limit, no
// memory for its stack) means one worker fewer, down to this thread alone: never an abort.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvanel {

// The stack each worker thread gets: room for the deepest work done on one (a whole conversion through
// the BMP reader, libjpeg, libpng and LittleCMS) many times over, sanitized builds' larger frames
// included.
inline constexpr std::size_t workerStackBytes = std::size_t{1} << 20;

// Calls `work` on up to `workers` threads (this one included) and returns when every call has returned.
// `work` must not throw; it takes its tasks from a shared queue of its own.
void runOnWorkers(unsigned workers, const std::function<void()>& work) noexcept;

}  // namespace quorvanel
