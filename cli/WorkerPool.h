// Runs one piece of work on several threads at once, this thread among them. A thread that cannot be
// started (a process limit, no memory for its stack) means one worker fewer, down to this thread alone:
// never an abort.
#pragma once

#include <functional>

namespace quorvanel {

// Calls `work` on up to `workers` threads (this one included) and returns when every call has returned.
// `work` must not throw; it takes its tasks from a shared queue of its own.
void runOnWorkers(unsigned workers, const std::function<void()>& work);

}  // namespace quorvanel
