// How many processors this process may run on: those of its CPU affinity mask, so that a process
// confined by taskset or a container's cpuset counts only its own.
#pragma once

namespace quorvanel {

// At least 1.
[[nodiscard]] unsigned usableProcessors() noexcept;

}  // namespace quorvanel
