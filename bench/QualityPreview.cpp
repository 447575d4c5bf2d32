// Measures the preview window on one picture: how long from a change of quality to the view showing
// the new JPEG (the whole path the window takes: encode on the window's threads, decode for display),
// then how long 100 % takes to show the part in view at full size, and the process's peak memory over
// all of it. The first view, which also loads and samples the picture, is reported apart. Times are
// printed, never checked: this is a measurement, not a test.
//
// usage: quorvanel_quality_preview PICTURE [CHANGES]   (CHANGES quality steps, 5 when not given)
// Prints one line: "first view S s, quality change to view MEDIAN ms (min MIN, max MAX, processor time
// P ms), 100 % view D ms, peak K KiB, JPEG B bytes, screen W x H" (P: the mean processor time of a change).
#include <QApplication>
#include <QRegularExpression>
#include <QScreen>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EventLoopTiming.h"
#include "conversion/model/ProcessorCount.h"
#include "ui/preview/BeforeAfterView.h"
#include "ui/preview/ConversionPreviewWindow.h"

using quorvanel::BeforeAfterView;
using quorvanel::ConversionPreviewWindow;

namespace {

// The processor time the process has used so far, in milliseconds: what a change costs whatever else
// the machine runs.
double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Asks for one quality and waits for it to be shown; the milliseconds it took, or -1.
double timeOneView(ConversionPreviewWindow& window, const QString& path, int quality)
{
    const quorvanel::OutputSettings output{.jpeg = quorvanel::atQuality(quality)};
    const quorvanel::RunSettings run{.threads = quorvanel::usableProcessors()};  // as the main window encodes
    bool shown = false;
    const auto connection = QObject::connect(&window, &ConversionPreviewWindow::shown, [&shown] { shown = true; });
    const auto timing =
        quorvanel::bench::timeEventLoop([&] { window.preview(path, output, run); }, [&shown] { return shown; });
    QObject::disconnect(connection);
    return timing.done ? timing.milliseconds : -1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (!quorvanel::bench::argumentsFit(argc, 1, 2, "quorvanel_quality_preview PICTURE [CHANGES]"))
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int changes = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    ConversionPreviewWindow window;
    window.show();

    const double first = timeOneView(window, path, 60);
    std::vector<double> times;
    const double processorBefore = processorMs();
    for (int i = 1; i <= changes && first >= 0; ++i)
        times.push_back(timeOneView(window, path, 60 + i));
    const double processorPerChange = (processorMs() - processorBefore) / changes;
    if (first < 0 || std::ranges::count(times, -1.0) > 0 || window.statusText().startsWith("JPEG:") == false) {
        std::fprintf(stderr, "the preview did not show the picture: %s\n", qPrintable(window.statusText()));
        return 1;
    }
    std::ranges::sort(times);
    const QString jpegBytes = QRegularExpression("^JPEG: ([0-9.]+) bytes").match(window.statusText()).captured(1);

    // 100 %: done when the part in view is shown at full size (at once for a picture the sampling holds).
    BeforeAfterView& view = *window.view();
    const auto detail =
        quorvanel::bench::timeEventLoop([&view] { view.setZoom(1.0); }, [&view] { return !view.waitsForDetail(); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QSize screen = window.screen()->size();
    std::printf("first view %.2f s, quality change to view %.0f ms (min %.0f, max %.0f, processor time %.0f ms), "
                "100 %% view %.0f ms, peak %ld KiB, JPEG %s bytes, screen %d x %d\n",
                first / 1000, times[times.size() / 2], times.front(), times.back(), processorPerChange,
                detail.milliseconds, usage.ru_maxrss, qPrintable(QString(jpegBytes).remove('.')), screen.width(),
                screen.height());
    return 0;
}
