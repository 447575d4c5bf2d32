#include "EventLoopTiming.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace quorvanel::bench {

EventLoopTiming timeEventLoop(const QElapsedTimer& clock, const std::function<void()>& start,
                              const std::function<bool()>& done, int limitMs)
{
    EventLoopTiming timing;
    qint64 lastTick = 0;  // the first gap counts from the clock's start
    QEventLoop loop;
    // Each tick notes its gap and looks whether the work is done: the loop sleeps in between, so the
    // measurement takes next to no processor time from the work it measures.
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        timing.longestPauseMs = std::max(timing.longestPauseMs, double(now - lastTick) / 1e6);
        lastTick = now;
        if ((timing.done = done()))
            loop.quit();
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start(1);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    start();
    tick();
    if (!timing.done)
        loop.exec();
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
