#include "ui/shared/LatestRequestWorker.h"

#include <exception>

namespace quorvanel {

LatestRequestWorker::LatestRequestWorker(QObject* parent) : QObject(parent)
{
    thread_.setMaxThreadCount(1);
}

LatestRequestWorker::~LatestRequestWorker()
{
    cancel();
    thread_.waitForDone();
}

void LatestRequestWorker::requestJob(Job job)
{
    ++generation_;
    if (!running_) {
        start(std::move(job));
        return;
    }
    running_->requestStop();
    waiting_ = std::move(job);
}

void LatestRequestWorker::cancel()
{
    ++generation_;
    waiting_ = nullptr;
    if (running_)
        running_->requestStop();
}

void LatestRequestWorker::start(Job job)
{
    running_ = std::make_shared<ConversionProgress>();
    thread_.start([this, job = std::move(job), progress = running_, generation = generation_] {
        std::function<void()> deliver;
        try {
            deliver = job(*progress);
        } catch (...) {
            // Stopped, or failed in a way the work itself did not report: there is nothing to show.
            deliver = nullptr;
        }
        // Posted to the worker's own thread; dropped with the event if the worker is gone by then.
        QMetaObject::invokeMethod(
            this, [this, deliver, generation] { finish(deliver, generation); }, Qt::QueuedConnection);
    });
}

void LatestRequestWorker::finish(const std::function<void()>& deliver, std::uint64_t generation)
{
    running_ = nullptr;
    Job next = std::move(waiting_);
    waiting_ = nullptr;
    if (next)
        start(std::move(next));
    if (deliver && generation == generation_)
        deliver();
}

}  // namespace quorvanel
