// The window while it converts: the work runs on a worker thread held back by the test (a conversion
// that waits until it is let go or stopped, then converts), so the test acts while it runs. More clicks
// (and presses without input events) made during the work convert nothing more; Esc and closing the window stop it,
// leaving an earlier destination as it was and no error box; the progress bar takes the link's place while a long work
// runs, and goes when it ends.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "RecordingApplication.h"
#include "TestMain.h"
#include "tests/support/BmpBuilder.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/UnidadMenuPrincipal.h"

using quorvanel::OutputSettings;
using quorvanel::RunSettings;
using quorvanel::TformMenuPrincipal;
using quorvanel::TPicture;
using quorvanel::test::RecordingApplication;

namespace {

using namespace std::chrono_literals;

// Holds its conversions until the test lets them go (or a stop is asked for, or ten seconds pass, so a
// failing test cannot hang), then converts.
class SlowedWindow : public TformMenuPrincipal {
public:
    std::atomic<int> started{0};
    std::atomic<bool> released{false};

protected:
    void runConversion(TPicture& holder, const std::string& source, const std::string& destination,
                       const OutputSettings& output, const RunSettings& run) override
    {
        ++started;
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!released && !run.progress->stopRequested() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(5ms);
        TformMenuPrincipal::runConversion(holder, source, destination, output, run);
    }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls `act` once from the window's event loop while the work runs (as soon as it has started),
// however the test's own call is blocked in the handler meanwhile.
void whileWorking(SlowedWindow& window, std::function<void()> act)
{
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, timer, [&window, timer, act = std::move(act)] {
        if (window.started == 0)
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start(5);
}

QProgressBar* visibleBar(QWidget& window)
{
    for (auto* bar : window.findChildren<QProgressBar*>()) {
        if (bar->isVisible())
            return bar;
    }
    return nullptr;
}

}  // namespace

class BackgroundConversionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clicksDuringTheWorkConvertOnce();
    void stopLeavesTheEarlierDestination_data();
    void stopLeavesTheEarlierDestination();
    void longWorkShowsProgressInTheLinksPlace();

private:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<SlowedWindow> window;
    QString source;
    QString destination;
};

void BackgroundConversionTest::init()
{
    RecordingApplication::instance().boxes.clear();
    folder = std::make_unique<QTemporaryDir>();
    source = folder->filePath("picture.bmp");
    destination = folder->filePath("picture.jpg");
    const auto bmp =
        quorvanel::BmpBuilder().size(2, 2).bits(24).rows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}).build();
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bmp.data()), qint64(bmp.size()));
    file.close();

    window = std::make_unique<SlowedWindow>();
    RecordingApplication::instance().setMainWindow(window.get());
    window->txtBMP->setText(source);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void BackgroundConversionTest::cleanup()
{
    window.reset();
    folder.reset();
}

void BackgroundConversionTest::clicksDuringTheWorkConvertOnce()
{
    bool busyCursor = false;
    whileWorking(*window, [&] {
        busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QTest::mouseClick(window->bConvertir, Qt::LeftButton);
        QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
        window->bConvertirClick();  // as assistive technology presses a button, without input events
        window->released = true;
    });
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);

    QTest::qWait(100);  // anything queued by the clicks would run now
    QCOMPARE(window->started.load(), 1);
    QVERIFY(busyCursor);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(fileBytes(destination).startsWith("\xFF\xD8"));
    QVERIFY(RecordingApplication::instance().boxes.empty());
}

void BackgroundConversionTest::stopLeavesTheEarlierDestination_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Esc") << false;
    QTest::newRow("closing the window") << true;
}

void BackgroundConversionTest::stopLeavesTheEarlierDestination()
{
    QFETCH(bool, byClosing);
    {
        QFile earlier(destination);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    whileWorking(*window, [&] {
        if (byClosing)
            window->close();
        else
            QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);

    QCOMPARE(window->started.load(), 1);
    QCOMPARE(fileBytes(destination), QByteArray("earlier"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), (QStringList{"picture.bmp", "picture.jpg"}));
    QVERIFY(RecordingApplication::instance().boxes.empty());
    QCOMPARE(window->isVisible(), !byClosing);
}

void BackgroundConversionTest::longWorkShowsProgressInTheLinksPlace()
{
    bool barInTheStrip = false;
    bool linkHidden = false;
    QString barName;
    QVariant barMaximum;
    whileWorking(*window, [&] {
        // Waits for the bar (which comes after about half a second) from the event loop, then lets go.
        auto* poll = new QTimer(window.get());
        const auto limit = std::chrono::steady_clock::now() + 5s;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, limit] {
            const QProgressBar* bar = visibleBar(*window);
            if (!bar && std::chrono::steady_clock::now() < limit)
                return;
            barInTheStrip = bar && bar->geometry() == window->LWEB->geometry();
            linkHidden = !window->LWEB->isVisible();
            if (QAccessibleInterface* accessible =
                    bar ? QAccessible::queryAccessibleInterface(const_cast<QProgressBar*>(bar)) : nullptr) {
                barName = accessible->text(QAccessible::Name);
                barMaximum = accessible->valueInterface()->maximumValue();
            }
            poll->stop();
            poll->deleteLater();
            window->released = true;
        });
        poll->start(10);
    });
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);

    QVERIFY(barInTheStrip);
    QVERIFY(linkHidden);
    // A screen reader hears what the bar is for, in per cent.
    QCOMPARE(barName, QString("Progreso de la conversión"));
    QCOMPARE(barMaximum.toInt(), 100);
    QVERIFY(!visibleBar(*window));
    QVERIFY(window->LWEB->isVisible());
    QVERIFY(fileBytes(destination).startsWith("\xFF\xD8"));
}

QUORVANEL_UI_TEST_MAIN(BackgroundConversionTest)
#include "BackgroundConversionTest.moc"
