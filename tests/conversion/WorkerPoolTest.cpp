// The worker pool: every worker it is asked for starts, each on a stack of the pool's own size, so that
// many workers fit under an address-space limit that the usual thread stacks would fill.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "conversion/model/WorkerPool.h"
#include "tests/support/ChildProcess.h"

namespace quorvanel {
namespace {

// The address space this process has in use (VmSize), in bytes.
std::uint64_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;)
        if (word == "VmSize:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib << 10;
        }
    return 0;
}

TEST(WorkerPool, SixtyFourWorkersStartUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    constexpr unsigned workers = 64;
    const test::ChildOutcome outcome = test::runInChild(
        [] {
            // Threads started the usual way get 8 MiB stacks here, whatever the stack limit says; the
            // room left is far less than 64 of those and far more than the work needs.
            pthread_attr_t usual;
            ::pthread_attr_init(&usual);
            ::pthread_attr_setstacksize(&usual, std::size_t{8} << 20);
            ::pthread_setattr_default_np(&usual);
            const rlim_t room = addressSpaceInUse() + (std::uint64_t{192} << 20);
            const rlimit limit{room, room};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                return std::string("cannot limit the address space");

            std::atomic<unsigned> started = 0;
            runOnWorkers(workers, [&] {
                ++started;
                // Every worker holds its stack until all have started (or clearly cannot).
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (started < workers && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            return std::to_string(started.load()) + " started";
        },
        false);
    ASSERT_TRUE(outcome.text) << outcome.whyNot;
    EXPECT_EQ(*outcome.text, std::to_string(workers) + " started");
}

}  // namespace
}  // namespace quorvanel
