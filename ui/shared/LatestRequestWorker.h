// Work asked for again and again while it runs (a preview following a selection or a quality), done
// away from the window's thread so that the window keeps answering. One piece of work runs at a time,
// on a thread of the worker's own. Only the newest request counts: a request made while another runs
// asks that one to stop (through its ConversionProgress, at its next row) and replaces any request still
// waiting, and a result is delivered only when no request has followed it. Results are delivered on the
// thread that owns the worker (the window's), through its event loop.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

class LatestRequestWorker : public QObject {
    Q_OBJECT

public:
    // Runs on the worker's thread; returns what delivers its result on the owner's thread. Work that ends
    // with ConversionStopped, or with any other exception, delivers nothing.
    using Job = std::function<std::function<void()>(ConversionProgress&)>;

    explicit LatestRequestWorker(QObject* parent = nullptr);
    // Stops the work still running and waits for it: the thread ends before the worker does.
    ~LatestRequestWorker() override;

    // `work` computes a result on the worker's thread, and `deliver` receives it on the owner's.
    template <class Work, class Deliver>
    void request(Work work, Deliver deliver)
    {
        requestJob([work = std::move(work), deliver = std::move(deliver)](ConversionProgress& progress) {
            auto result = std::make_shared<decltype(work(progress))>(work(progress));
            return std::function<void()>([deliver, result] { deliver(std::move(*result)); });
        });
    }
    void requestJob(Job job);
    // Stops what runs and drops what waits: nothing is delivered until the next request.
    void cancel();

    // Whether a request has not been delivered (or dropped) yet.
    [[nodiscard]] bool busy() const { return running_ != nullptr || waiting_ != nullptr; }

private:
    void start(Job job);
    void finish(const std::function<void()>& deliver, std::uint64_t generation);

    QThreadPool thread_;
    std::uint64_t generation_ = 0;                 // counts the requests; a result of an older one is stale
    std::shared_ptr<ConversionProgress> running_;  // the running work's stop, null while none runs
    Job waiting_;                                  // the newest request, when it waits for the running one
};

}  // namespace quorvanel
