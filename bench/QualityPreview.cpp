// Measures the preview window on one picture: how long from a change of quality to the view showing
// the new JPEG (the whole path the window takes: load, encode on the window's threads, decode for
// display), and the process's peak memory while it does so. The first view, which also reads the
// picture for the first time, is reported apart. Times are printed, never checked: this is a
// measurement, not a test.
//
// usage: quorvanel_quality_preview PICTURE [CHANGES]   (CHANGES quality steps, 5 when not given)
// Prints one line: "first view S s, quality change to view MEDIAN ms (min MIN, max MAX), peak K KiB".
#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EventLoopTiming.h"
#include "conversion/model/ProcessorCount.h"
#include "ui/ConversionPreviewWindow.h"

using quorvanel::ConversionPreviewWindow;

namespace {

// Asks for one quality and waits for it to be shown; the milliseconds it took, or -1.
double timeOneView(ConversionPreviewWindow& window, const QString& path, int quality)
{
    quorvanel::ConversionSettings settings;
    settings.jpeg = quorvanel::atQuality(quality);
    settings.threads = quorvanel::usableProcessors();  // as the main window encodes
    bool shown = false;
    const auto connection = QObject::connect(&window, &ConversionPreviewWindow::shown, [&shown] { shown = true; });
    const auto timing =
        quorvanel::bench::timeEventLoop([&] { window.preview(path, settings); }, [&shown] { return shown; });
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
    for (int i = 1; i <= changes && first >= 0; ++i)
        times.push_back(timeOneView(window, path, 60 + i));
    if (first < 0 || std::ranges::count(times, -1.0) > 0 || window.statusText().startsWith("JPEG:") == false) {
        std::fprintf(stderr, "the preview did not show the picture: %s\n", qPrintable(window.statusText()));
        return 1;
    }
    std::ranges::sort(times);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("first view %.2f s, quality change to view %.0f ms (min %.0f, max %.0f), peak %ld KiB\n", first / 1000,
                times[times.size() / 2], times.front(), times.back(), usage.ru_maxrss);
    return 0;
}
