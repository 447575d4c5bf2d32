#include "EventLoopTiming.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace quorvanel::bench {

EventLoopTiming timeEventLoop(const QElapsedTimer& clock, const std::function<void()>& start,
                              const std::function<bool()>& done, int limitMs)
{
    EventLoopTiming timing;
    qint64 lastTick = 0;  // the first gap counts from the clock's start
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        timing.longestPauseMs = std::max(timing.longestPauseMs, double(now - lastTick) / 1e6);
        lastTick = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start(1);
    start();
    QElapsedTimer limit;
    limit.start();
    while (!(timing.done = done()) && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    tick();
    timing.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    return timing;
}

EventLoopTiming timeEventLoop(const std::function<void()>& start, const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    return timeEventLoop(clock, start, done, limitMs);
}

bool argumentsFit(int argc, int least, int most, const char* usage)
{
    if (argc - 1 >= least && argc - 1 <= most)
        return true;
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
}

}  // namespace quorvanel::bench
