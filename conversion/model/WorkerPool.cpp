#include "conversion/model/WorkerPool.h"

#include <pthread.h>

#include <new>
#include <vector>

namespace quorvanel {
namespace {

void* runWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

// The helper threads that did start, joined when it goes.
class HelperThreads {
public:
    HelperThreads() { ::pthread_attr_init(&attributes_); }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads()
    {
        for (const pthread_t thread : threads_)
            ::pthread_join(thread, nullptr);
        ::pthread_attr_destroy(&attributes_);
    }

    // Starts up to `count` threads running `work`; stops at the first that cannot start.
    void start(unsigned count, const std::function<void()>& work) noexcept
    {
        try {
            threads_.reserve(count);
        } catch (const std::bad_alloc&) {
            return;  // no room to note them: this thread alone
        }
        if (::pthread_attr_setstacksize(&attributes_, workerStackBytes) != 0)
            return;
        for (unsigned started = 0; started < count; ++started) {
            pthread_t thread;
            if (::pthread_create(&thread, &attributes_, runWork, const_cast<std::function<void()>*>(&work)) != 0)
                return;
            threads_.push_back(thread);  // within the reserved room: cannot throw
        }
    }

private:
    pthread_attr_t attributes_;
    std::vector<pthread_t> threads_;
};

}  // namespace

void runOnWorkers(unsigned workers, const std::function<void()>& work) noexcept
{
    HelperThreads helpers;
    helpers.start(workers > 1 ? workers - 1 : 0, work);
    work();
}  // the helpers join here

}  // namespace quorvanel
