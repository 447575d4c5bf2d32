// Measures how the open dialog's preview treats the window's thread when the selection moves to large
// bitmaps. In a folder of 8000 × 6000 24-bit bitmaps it moves the dialog's list selection from file to
// file and reports, for each move:
// - "answered": from the selection change to the event loop running its next queued call again;
// - "longest pause": the longest time the event loop went without running a 1 ms timer, from the change
//   until the preview shows the new picture;
// - "shown": from the change until the preview holds the new picture.
// A second run steps through the folder with the Down key every 100 ms, as a user moving through it
// would, and reports the longest pause of the event loop over the whole walk.
//
// usage: quorvanel_preview_latency [FOLDER]   (the pictures are made there, in a temporary folder when
// none is given). Times are printed, never checked: this is a measurement, not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "EventLoopTiming.h"
#include "ui/opendialog/OpenPictureDialog.h"
#include "ui/opendialog/PicturePreview.h"

using quorvanel::OpenPictureDialog;

namespace {

constexpr int pictureCount = 4;
constexpr int rounds = 3;
constexpr int walkStepMs = 100;
constexpr int waitLimitMs = 30000;

// Writes the measured pictures: 8000 × 6000 pixels of 24 bits, a colour ramp so that no decoder can
// take a short cut over uniform rows.
bool makePictures(const QString& folder)
{
    const QString first = folder + "/grande-1.bmp";
    if (!QFile::exists(first)) {
        QImage image(8000, 6000, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                line[x * 3] = uchar(x);
                line[x * 3 + 1] = uchar(y);
                line[x * 3 + 2] = uchar(x + y);
            }
        }
        if (!image.save(first, "BMP"))
            return false;
    }
    for (int i = 2; i <= pictureCount; ++i) {
        const QString copy = folder + QString("/grande-%1.bmp").arg(i);
        if (!QFile::exists(copy) && !QFile::copy(first, copy))
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder;
    if (argc > 1) {
        folder = QString::fromLocal8Bit(argv[1]);
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    if (!makePictures(folder)) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", qPrintable(folder));
        return 1;
    }

    OpenPictureDialog dialog;
    dialog.setDirectory(folder);
    dialog.resize(900, 600);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    auto* view = dialog.findChild<QListView*>("listView");
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return 1;
    const auto indexOf = [&](int i) { return view->model()->index(i, 0, view->rootIndex()); };
    if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= pictureCount; }, 10000)) {
        std::fprintf(stderr, "the dialog did not list the pictures\n");
        return 1;
    }

    // Every file once first, so that the measured rounds read from the page cache alike.
    std::vector<double> answered;
    std::vector<double> pauses;
    std::vector<double> shown;
    for (int round = 0; round <= rounds; ++round) {
        for (int i = 0; i < pictureCount; ++i) {
            const qint64 before = dialog.preview()->image().cacheKey();
            const bool otherFile = view->currentIndex() != indexOf(i);
            QElapsedTimer clock;
            clock.start();
            bool answeredYet = false;
            double answeredMs = 0;
            QTimer::singleShot(0, [&] {
                answeredYet = true;
                answeredMs = double(clock.nsecsElapsed()) / 1e6;
            });
            view->setCurrentIndex(indexOf(i));
            const double pause =
                quorvanel::bench::timeEventLoop(
                    clock, [] {},
                    [&] {
                        const QImage& image = dialog.preview()->image();
                        return answeredYet && (!otherFile || (!image.isNull() && image.cacheKey() != before));
                    },
                    waitLimitMs)
                    .longestPauseMs;
            const double shownMs = double(clock.nsecsElapsed()) / 1e6;
            if (round == 0)
                continue;
            answered.push_back(answeredMs);
            pauses.push_back(pause);
            shown.push_back(shownMs);
        }
    }
    std::printf("selection change to an 8000x6000 24-bit bitmap, %zu changes, median (max) in ms:\n", answered.size());
    std::printf("  answered      %8.1f (%8.1f)\n", median(answered),
                *std::max_element(answered.begin(), answered.end()));
    std::printf("  longest pause %8.1f (%8.1f)\n", median(pauses), *std::max_element(pauses.begin(), pauses.end()));
    std::printf("  shown         %8.1f (%8.1f)\n", median(shown), *std::max_element(shown.begin(), shown.end()));

    // A walk through the folder with the Down key, one step every walkStepMs.
    view->setFocus();
    view->setCurrentIndex(indexOf(0));
    QTest::qWait(3000);
    QElapsedTimer clock;
    clock.start();
    int step = 0;
    qint64 beforeLastStep = 0;
    QTimer stepper;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (++step == pictureCount - 1)
            beforeLastStep = dialog.preview()->image().cacheKey();
        QTest::keyClick(view, Qt::Key_Down);
        if (step == pictureCount - 1)
            stepper.stop();
    });
    const double walkPause =
        quorvanel::bench::timeEventLoop(
            clock, [&stepper] { stepper.start(walkStepMs); },
            [&] {
                const QImage& image = dialog.preview()->image();
                return step == pictureCount - 1 && !image.isNull() && image.cacheKey() != beforeLastStep;
            },
            waitLimitMs)
            .longestPauseMs;
    std::printf(
        "walk with Down every %d ms through %d pictures: longest pause %.1f ms, last picture shown after %.1f ms\n",
        walkStepMs, pictureCount, walkPause, double(clock.nsecsElapsed()) / 1e6);
    return 0;
}
