// The open-picture dialog and its preview pane: the pane shows the pixels a conversion would read
// (checked against the reference pictures of the BMP suite) or "(None)", its button opens the picture
// in a window that Escape closes, a typed name need not exist, the last file is offered again, and
// the window takes the confirmed file.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QColorSpace>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "TestMain.h"
#include "conversion/TPicture.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TempDir.h"
#include "ui/opendialog/OpenPictureDialog.h"
#include "ui/opendialog/PicturePreview.h"
#include "ui/opendialog/PreviewLoader.h"
#include "ui/opendialog/PreviewWindow.h"
#include "ui/shared/BitmapImage.h"
#include "ui/window/UnidadMenuPrincipal.h"

using quorvanel::OpenPictureDialog;
using quorvanel::PicturePreview;

namespace {

const QString bmpSuite = QStringLiteral(QUORVANEL_BMPSUITE);

QString caption(const PicturePreview& preview)
{
    return preview.findChild<QLabel*>("caption")->text();
}

QToolButton* previewButton(const PicturePreview& preview)
{
    return preview.findChild<QToolButton*>("previewButton");
}

QLineEdit* fileNameField(const QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>("fileNameEdit");
}

// Clicks the file `name` in the dialog's list of files (in whichever of its views is shown), once the
// list shows it.
void clickInList(QFileDialog& dialog, const QString& name)
{
    QAbstractItemView* list = dialog.findChild<QAbstractItemView*>("listView");
    if (!list->isVisible())
        list = dialog.findChild<QAbstractItemView*>("treeView");
    const auto find = [&] {
        const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
        return first.isValid() ? list->model()->match(first, Qt::DisplayRole, name, 1, Qt::MatchExactly).value(0)
                               : QModelIndex();
    };
    QTRY_VERIFY(find().isValid());
    // A click gives the list the focus on a desktop; the offscreen platform leaves it where it was.
    list->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(find()).center());
}

// Runs `step` once the modal dialog or window that the next call opens is up, and closes it
// afterwards if `step` did not (so a failed check cannot leave the test waiting on it).
void whenModalOpens(const std::function<void(QWidget*)>& step)
{
    QTimer::singleShot(0, [step] {
        QWidget* modal = nullptr;
        QTRY_VERIFY((modal = QApplication::activeModalWidget()) != nullptr);
        QPointer<QWidget> guarded = modal;
        const auto closer = qScopeGuard([guarded] {
            if (guarded && guarded->isVisible())
                guarded->close();
        });
        step(modal);
    });
}

}  // namespace

class OpenPictureDialogTest : public QObject {
    Q_OBJECT

private slots:
    void previewShowsWhatConversionReads_data();
    void previewShowsWhatConversionReads();
    void previewShowsTheRarerForms_data();
    void previewShowsTheRarerForms();
    void largePictureIsSampledDown();
    void wideRowIsSampledWithoutWideningIt();
    void previewSamplesPictureLargerThanScreen();
    void previewButtonOpensWindowThatEscapeCloses();

    void typedNameNeedNotExistAndIsOfferedAgain();
    void previewFollowsOfferedAndTypedNames();
    void previewLoadsOnceANameAfterAPause();
    void previewIsReadAwayFromTheWindowThread();
    void slowFileIsStoppedForTheNextSelection();
    void cancelledListPickIsNotOfferedAgain();
    void opensWideEnoughForColumnsAndFilter();
    void windowTakesConfirmedFile();
    void dialogWritesNoSettingsFile();
    void offersExistingSourceElseLastChoice_data();
    void offersExistingSourceElseLastChoice();
};

void OpenPictureDialogTest::previewShowsWhatConversionReads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("reference");
    QTest::newRow("8-bit palette") << "g/pal8.bmp"
                                   << " (127x64)"
                                   << "ref/pal8.png";
    QTest::newRow("4-bit run-length") << "g/pal4rle.bmp"
                                      << " (127x64)"
                                      << "ref/pal4.png";
    QTest::newRow("16-bit 565") << "g/rgb16-565.bmp"
                                << " (127x64)"
                                << "ref/rgb16-565.png";
    QTest::newRow("24-bit") << "g/rgb24.bmp"
                            << " (127x64)"
                            << "ref/rgb24.png";
    QTest::newRow("bad file") << "b/badbitcount.bmp"
                              << "Picture:"
                              << "";
    QTest::newRow("missing file") << "g/no-such-file.bmp"
                                  << "Picture:"
                                  << "";
    QTest::newRow("folder") << "g"
                            << "Picture:"
                            << "";
    QTest::newRow("nothing selected") << ""
                                      << "Picture:"
                                      << "";
}

void OpenPictureDialogTest::previewShowsWhatConversionReads()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QFETCH(QString, reference);
    PicturePreview preview;
    preview.resize(180, 240);
    preview.showFile(file.isEmpty() ? QString() : bmpSuite + "/" + file);
    QTRY_VERIFY(preview.isSettled());

    QCOMPARE(::caption(preview), caption);
    const auto* picture = preview.findChild<QLabel*>("picture");
    QCOMPARE(previewButton(preview)->isEnabled(), !reference.isEmpty());
    if (reference.isEmpty()) {
        QCOMPARE(picture->text(), QString("(None)"));
        QVERIFY(preview.image().isNull());
        return;
    }
    QVERIFY(picture->text().isEmpty());
    QVERIFY(!picture->pixmap().isNull());
    // Colours only: the reference pictures' alpha and colour-space tag play no part.
    QImage expected = QImage(bmpSuite + "/" + reference).convertToFormat(QImage::Format_RGB888);
    expected.setColorSpace({});
    QCOMPARE(preview.image().convertToFormat(QImage::Format_RGB888), expected);
}

void OpenPictureDialogTest::previewShowsTheRarerForms_data()
{
    using quorvanel::BmpBuilder;
    QTest::addColumn<std::vector<std::uint8_t>>("bmp");
    QTest::addColumn<QList<QRgb>>("pixels");
    QTest::newRow("alpha onto white") << BmpBuilder()
                                             .headerSize(124)
                                             .size(2, 1)
                                             .bits(32)
                                             .compression(BmpBuilder::BI_BITFIELDS)
                                             .masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)
                                             .pixels(quorvanel::le32({0x00000000, 0x80FF0000}))
                                             .build()
                                      << QList<QRgb>{qRgb(255, 255, 255), qRgb(255, 127, 127)};
    QTest::newRow("64-bit linear")
        << BmpBuilder().size(1, 1).bits(64).pixels(quorvanel::le16({8192, 1024, 0, 8192})).build()
        << QList<QRgb>{qRgb(0, 99, 255)};
    QTest::newRow("OS/2 RLE24") << BmpBuilder()
                                       .headerSize(64)
                                       .size(2, 1)
                                       .bits(24)
                                       .compression(BmpBuilder::BCA_RLE24)
                                       .pixels({2, 30, 20, 10, 0, 1})
                                       .build()
                                << QList<QRgb>{qRgb(10, 20, 30), qRgb(10, 20, 30)};
    QTest::newRow("OS/2 bitmap array")
        << BmpBuilder().bitmapArray().size(2, 1).bits(8).palette({0x123456, 0x654321}).rows({{1, 0}}).build()
        << QList<QRgb>{qRgb(0x65, 0x43, 0x21), qRgb(0x12, 0x34, 0x56)};
}

void OpenPictureDialogTest::previewShowsTheRarerForms()
{
    QFETCH(std::vector<std::uint8_t>, bmp);
    QFETCH(QList<QRgb>, pixels);
    quorvanel::test::TempDir folder;
    quorvanel::test::writeFileBytes(folder.file("forma.bmp"), bmp);
    PicturePreview preview;
    preview.resize(180, 240);
    preview.showFile(QString::fromStdString(folder.file("forma.bmp")));
    QTRY_VERIFY(preview.isSettled());
    const QImage image = preview.image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.width(), pixels.size());
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(QColor(image.pixel(x, 0)), QColor(pixels[x]));
}

void OpenPictureDialogTest::largePictureIsSampledDown()
{
    quorvanel::TPicture picture;
    picture.LoadFromFile(QFile::encodeName(bmpSuite + "/g/rgb24.bmp").toStdString());
    const QImage full = quorvanel::bitmapImage(picture.Bitmap());
    const QImage sampled = quorvanel::bitmapImage(picture.Bitmap(), QSize(32, 32));
    QCOMPARE(full.size(), QSize(127, 64));
    QCOMPARE(sampled.size(), QSize(32, 16));
    QCOMPARE(sampled.pixel(0, 0), full.pixel(0, 0));
    QCOMPARE(sampled.pixel(31, 15), full.pixel(31 * 127 / 32, 15 * 64 / 16));
}

// A run-length picture of 20 000 000 × 1: its raster is 20 MB, of which the run touches one page, and
// widening its row whole would fill 60 MB. Sampling it for the preview must not: measured in a child
// process, whose peak of resident memory is its own.
void OpenPictureDialogTest::wideRowIsSampledWithoutWideningIt()
{
#if defined(_WIN32)
    QSKIP("measured in a forked child, which Windows has not: the Linux run holds it for the same code");
#else
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's allocator and shadow memory raise the peak by themselves, so it says nothing of "
          "the preview's");
#endif
    quorvanel::test::TempDir folder;
    const std::string path = folder.file("ancha.bmp");
    quorvanel::test::writeFileBytes(path, quorvanel::BmpBuilder()
                                              .size(20'000'000, 1)
                                              .bits(8)
                                              .compression(quorvanel::BmpBuilder::BI_RLE8)
                                              .palette({0x000000, 0x123456})
                                              .pixels({4, 1, 0, 1})
                                              .build());
    // The child writes what it made, and how far its peak grew, to a pipe.
    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::string made;
        try {
            rusage before{};
            ::getrusage(RUSAGE_SELF, &before);
            quorvanel::TPicture picture;
            picture.LoadFromFile(path);
            const QImage image = quorvanel::bitmapImage(picture.Bitmap(), QSize(64, 64));
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            const bool small = after.ru_maxrss - before.ru_maxrss < 16 * 1024;  // KiB
            made = std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " +
                   QColor(image.pixel(0, 0)).name().toStdString() + (small ? "" : ", and its row was widened whole");
        } catch (const std::exception& error) {
            made = error.what();
        }
        const bool written = ::write(pipeEnds[1], made.data(), made.size()) == ssize_t(made.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string made;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        made.append(buffer, std::size_t(got));
    ::close(pipeEnds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(QString::fromStdString(made), QString("64x1 #123456"));
#endif
}

// The caption gives the picture's own size; the image, which the preview window shows too, is read
// no larger than the screen.
void OpenPictureDialogTest::previewSamplesPictureLargerThanScreen()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PicturePreview preview;
    const QSize screen = preview.screen()->size();
    const QString path = folder.filePath("grande.bmp");
    QImage large(screen * 2, QImage::Format_RGB888);
    large.fill(Qt::darkCyan);
    QVERIFY(large.save(path, "BMP"));

    preview.showFile(path);
    QTRY_VERIFY(preview.isSettled());
    QCOMPARE(caption(preview), QString(" (%1x%2)").arg(large.width()).arg(large.height()));
    QCOMPARE(preview.image().size(), screen);
    QCOMPARE(preview.image().pixelColor(0, 0), QColor(Qt::darkCyan));
}

void OpenPictureDialogTest::previewButtonOpensWindowThatEscapeCloses()
{
    PicturePreview preview;
    const QString path = bmpSuite + "/g/pal8.bmp";
    preview.showFile(path);
    QTRY_VERIFY(preview.isSettled());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    QCOMPARE(previewButton(preview)->toolTip(), QString("Preview"));
    // A screen reader names the button, which shows an icon only.
    QCOMPARE(QAccessible::queryAccessibleInterface(previewButton(preview))->text(QAccessible::Name),
             QString("Preview"));
    bool escaped = false;
    whenModalOpens([&](QWidget* modal) {
        auto* window = qobject_cast<quorvanel::PreviewWindow*>(modal);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), path);
        QCOMPARE(window->image().size(), QSize(127, 64));
        QVERIFY(window->minimumSize() != window->maximumSize());  // resizable
        QTest::keyClick(window, Qt::Key_Escape);
        escaped = !window->isVisible();
    });
    QTest::mouseClick(previewButton(preview), Qt::LeftButton);
    QVERIFY(escaped);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void OpenPictureDialogTest::typedNameNeedNotExistAndIsOfferedAgain()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    OpenPictureDialog dialog;
    dialog.setDirectory(folder.path());

    whenModalOpens([](QWidget* modal) {
        QTest::keyClicks(fileNameField(*qobject_cast<QFileDialog*>(modal)), "nuevo.bmp");
        QTest::keyClick(fileNameField(*qobject_cast<QFileDialog*>(modal)), Qt::Key_Return);
    });
    QVERIFY(dialog.execute());
    const QString chosen = folder.filePath("nuevo.bmp");
    QCOMPARE(dialog.fileName(), chosen);

    QString offeredName;
    QString offeredFolder;
    whenModalOpens([&](QWidget* modal) {
        auto* shown = qobject_cast<QFileDialog*>(modal);
        offeredName = fileNameField(*shown)->text();
        offeredFolder = shown->directory().absolutePath();
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QVERIFY(!dialog.execute());
    QCOMPARE(offeredName, QString("nuevo.bmp"));
    QCOMPARE(offeredFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(dialog.fileName(), chosen);  // cancelling keeps the last choice
}

void OpenPictureDialogTest::previewFollowsOfferedAndTypedNames()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(bmpSuite + "/g/pal8.bmp", folder.filePath("casa.bmp")));
    QVERIFY(QFile::copy(bmpSuite + "/g/pal8w125.bmp", folder.filePath("otra.bmp")));
    OpenPictureDialog dialog;
    dialog.setDirectory(folder.path());
    dialog.setFileName(folder.filePath("casa.bmp"));

    QStringList captions;
    whenModalOpens([&](QWidget*) {
        PicturePreview& preview = *dialog.preview();
        QVERIFY(preview.isVisible());
        QVERIFY(preview.geometry().left() > fileNameField(dialog)->geometry().right());
        QTRY_VERIFY(preview.isSettled());
        captions << caption(preview);
        QLineEdit* name = fileNameField(dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, "nada.bmp");
        QTRY_VERIFY(preview.isSettled());
        captions << caption(preview);
        name->clear();
        QTest::keyClicks(name, "otra.bmp");
        QTRY_VERIFY(preview.isSettled());
        captions << caption(preview);
        dialog.reject();
    });
    QVERIFY(!dialog.execute());
    QCOMPARE(captions, (QStringList{" (127x64)", "Picture:", " (125x62)"}));
}

// A click in the list names the file twice (the list's current file and the name field), and typing
// names every prefix on the way: the preview reads each file once, for the name it settles on.
void OpenPictureDialogTest::previewLoadsOnceANameAfterAPause()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"casa.bmp", "casa", "casa.b", "otra.bmp"})
        QVERIFY(QFile::copy(bmpSuite + "/g/pal8.bmp", folder.filePath(name)));
    OpenPictureDialog dialog;
    dialog.setDirectory(folder.path());
    QSignalSpy loads(dialog.preview(), &PicturePreview::loadStarted);

    whenModalOpens([&](QWidget*) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.preview()->isSettled());
        loads.clear();
        clickInList(dialog, "otra.bmp");
        QTRY_VERIFY(dialog.preview()->isSettled());
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.takeFirst().value(0).toString(), folder.filePath("otra.bmp"));

        QLineEdit* name = fileNameField(dialog);
        name->setFocus();
        name->clear();
        for (const QChar character : QString("casa.bmp")) {
            QTest::keyClick(name, character.toLatin1());
            QTest::qWait(20);  // typing fast, but not all at once
        }
        QTRY_VERIFY(dialog.preview()->isSettled());
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.takeFirst().value(0).toString(), folder.filePath("casa.bmp"));
        QCOMPARE(caption(*dialog.preview()), QString(" (127x64)"));
        dialog.reject();
    });
    QVERIFY(!dialog.execute());
}

// The file is read and decoded in another thread: the call returns before the picture is there, the
// picture arrives through the event loop, and of two pictures asked for in a row only the second is
// ever shown.
void OpenPictureDialogTest::previewIsReadAwayFromTheWindowThread()
{
    PicturePreview preview;
    preview.resize(180, 240);
    QSignalSpy shown(&preview, &PicturePreview::shown);
    const QString first = bmpSuite + "/g/rgb24.bmp";
    const QString second = bmpSuite + "/g/pal8w125.bmp";

    preview.showFile(first);
    QVERIFY(!preview.isSettled());
    QVERIFY(preview.image().isNull());
    QTRY_VERIFY(preview.isSettled());
    QCOMPARE(caption(preview), QString(" (127x64)"));

    preview.showFile(bmpSuite + "/g/pal8.bmp");
    preview.showFile(second);
    QTRY_VERIFY(preview.isSettled());
    QTest::qWait(100);  // room for a late result of the picture asked for in between
    QCOMPARE(caption(preview), QString(" (125x62)"));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).value(0).toString(), first);
    QCOMPARE(shown.at(1).value(0).toString(), second);
}

// A file that takes long to read (a scan bomb, a huge run-length picture) must not hold up the next
// selection: its reading is asked to stop, the next file is read at once, and the slow one's picture is
// never shown. The slow reading here waits for its stop (or half a minute); the real one stops at its
// next row, which readPreviewPicture shows on a real file.
void OpenPictureDialogTest::slowFileIsStoppedForTheNextSelection()
{
    std::atomic<bool> slowStarted{false};
    std::atomic<bool> slowStopped{false};
    const auto reading = [&](const QString& path, QSize limit, quorvanel::ConversionProgress& progress) {
        if (path != "lento.bmp")
            return quorvanel::PreviewPicture{path, QImage(limit, QImage::Format_RGB888), limit};
        slowStarted = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!progress.stopRequested() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        slowStopped = progress.stopRequested();
        return quorvanel::PreviewPicture{path, QImage(limit, QImage::Format_RGB888), limit};
    };
    quorvanel::PreviewLoader loader(nullptr, reading);
    QSignalSpy loaded(&loader, &quorvanel::PreviewLoader::loaded);
    loader.request("lento.bmp", QSize(8, 8));
    QTRY_VERIFY(slowStarted);
    loader.request("rapido.bmp", QSize(4, 4));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
    QCOMPARE(loaded.at(0).value(0).value<quorvanel::PreviewPicture>().path, QString("rapido.bmp"));
    QVERIFY(slowStopped);
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);

    quorvanel::ConversionProgress stopped;
    stopped.requestStop();
    QVERIFY_THROWS_EXCEPTION(quorvanel::ConversionStopped,
                             quorvanel::readPreviewPicture(bmpSuite + "/g/rgb24.bmp", QSize(64, 64), stopped));
}

// A file picked in the list and then cancelled is not offered again: the list's selection goes with the
// name, so the dialog reopens with neither and the preview shows nothing.
void OpenPictureDialogTest::cancelledListPickIsNotOfferedAgain()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(bmpSuite + "/g/pal8.bmp", folder.filePath("casa.bmp")));
    OpenPictureDialog dialog;
    dialog.setDirectory(folder.path());

    QString pickedCaption;
    whenModalOpens([&](QWidget*) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        clickInList(dialog, "casa.bmp");
        QTRY_VERIFY(dialog.preview()->isSettled());
        pickedCaption = caption(*dialog.preview());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QVERIFY(!dialog.execute());
    QCOMPARE(pickedCaption, QString(" (127x64)"));

    QString name = "unset";
    bool listSelects = true;
    QString reopenedCaption;
    whenModalOpens([&](QWidget*) {
        name = fileNameField(dialog)->text();
        listSelects = dialog.findChild<QAbstractItemView*>("listView")->selectionModel()->hasSelection();
        QTRY_VERIFY(dialog.preview()->isSettled());
        reopenedCaption = caption(*dialog.preview());
        dialog.reject();
    });
    QVERIFY(!dialog.execute());
    QCOMPARE(name, QString());
    QVERIFY(!listSelects);
    QCOMPARE(reopenedCaption, QString("Picture:"));
}

// With a large desktop font the dialog opens wide enough that neither the filter's text nor a column of
// the file list (a size such as "300.50 KiB", the kind, the date) is cut, and stays on the screen.
void OpenPictureDialogTest::opensWideEnoughForColumnsAndFilter()
{
    const QFont previousFont = QApplication::font();
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(previousFont); });
    QFont large = previousFont;
    large.setPointSize(15);
    QApplication::setFont(large);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile picture(folder.filePath("casa.bmp"));
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.resize(307712));
    picture.close();
    OpenPictureDialog dialog;
    dialog.setDirectory(folder.path());

    whenModalOpens([&](QWidget*) {
        auto* view = dialog.findChild<QTreeView*>("treeView");
        QVERIFY(view->isVisible());
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
        QHeaderView* header = view->header();
        // The name column is as wide as the dialog allows: a name may be any length.
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QModelIndex item = view->model()->index(0, column, view->rootIndex());
            const int needed = std::max(view->sizeHintForIndex(item).width(), header->sectionSizeHint(column));
            QTRY_VERIFY2(header->sectionSize(column) >= needed, qPrintable(QString("column %1 (%2): %3 < %4")
                                                                               .arg(column)
                                                                               .arg(item.data().toString())
                                                                               .arg(header->sectionSize(column))
                                                                               .arg(needed)));
        }
        auto* filter = dialog.findChild<QComboBox*>("fileTypeCombo");
        QTRY_VERIFY2(filter->width() >= filter->sizeHint().width(),
                     qPrintable(QString("filter %1 < %2").arg(filter->width()).arg(filter->sizeHint().width())));
        QVERIFY(dialog.geometry().width() <= dialog.screen()->availableGeometry().width());
        dialog.reject();
    });
    dialog.setNameFilter("Mapa de Bits (*.bmp)");
    QVERIFY(!dialog.execute());
}

void OpenPictureDialogTest::windowTakesConfirmedFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    quorvanel::TformMenuPrincipal window;
    window.dlAbrir->setDirectory(folder.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QString title;
    whenModalOpens([&](QWidget* modal) {
        title = modal->windowTitle();
        QTest::keyClicks(fileNameField(*window.dlAbrir), "foto.bmp");
        QTest::keyClick(fileNameField(*window.dlAbrir), Qt::Key_Return);
    });
    QTest::mouseClick(window.bSeleccionar, Qt::LeftButton);
    QCOMPARE(title, QString("Seleccione el fichero BMP"));
    QCOMPARE(window.txtBMP->text(), folder.filePath("foto.bmp"));
    QCOMPARE(window.txtJPEG->text(), folder.filePath("foto.jpg"));
}

// The dialog's state (folder, history, view, sidebar) lives as long as the window; no settings file is
// written for it, also when it was used and is gone. The test runs with a folder of its own as
// XDG_CONFIG_HOME, where Qt's file dialog would otherwise keep it.
void OpenPictureDialogTest::dialogWritesNoSettingsFile()
{
#ifdef _WIN32
    QSKIP("the test watches XDG_CONFIG_HOME, which Qt does not use on Windows");
#endif
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY2(!configHome.isEmpty(), "run with XDG_CONFIG_HOME set to a folder of the test's own");
    QVERIFY(QDir(configHome).removeRecursively());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        quorvanel::TformMenuPrincipal window;
        window.dlAbrir->setDirectory(folder.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        whenModalOpens([&](QWidget*) {
            QTest::keyClicks(fileNameField(*window.dlAbrir), "foto.bmp");
            QTest::keyClick(fileNameField(*window.dlAbrir), Qt::Key_Return);
        });
        QTest::mouseClick(window.bSeleccionar, Qt::LeftButton);
        QCOMPARE(window.txtBMP->text(), folder.filePath("foto.bmp"));
    }
    QCOMPARE(QDir(configHome).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// "..." offers the file that txtBMP names when it exists, in its folder; otherwise the file chosen last,
// in its folder. A cancelled opening leaves nothing behind: neither the name typed nor the folder
// visited is offered the next time.
void OpenPictureDialogTest::offersExistingSourceElseLastChoice_data()
{
    QTest::addColumn<QString>("lastChoice");  // chosen in the first opening, "" for none
    QTest::addColumn<bool>("cancelled");      // whether that opening was cancelled
    QTest::addColumn<QString>("source");      // then in txtBMP
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<QString>("folder");  // the dialog then opens in
    QTest::addColumn<QString>("name");    // with this name offered
    QTest::newRow("existing source, nothing chosen") << "" << false << "B/casa.bmp" << true << "B"
                                                     << "casa.bmp";
    QTest::newRow("existing source beats last choice") << "A/foto.bmp" << false << "B/casa.bmp" << true << "B"
                                                       << "casa.bmp";
    QTest::newRow("missing source: last choice") << "A/foto.bmp" << false << "B/casa.bmp" << false << "A"
                                                 << "foto.bmp";
    QTest::newRow("source in missing folder: last choice") << "A/foto.bmp" << false << "gone/casa.bmp" << false << "A"
                                                           << "foto.bmp";
    QTest::newRow("empty source: last choice") << "A/foto.bmp" << false << "" << false << "A"
                                               << "foto.bmp";
    QTest::newRow("last choice in the source folder") << "B/foto.bmp" << false << "B/casa.bmp" << false << "B"
                                                      << "foto.bmp";
    QTest::newRow("cancelled choice is not kept") << "A/foto.bmp" << true << "B/casa.bmp" << false << "start"
                                                  << "";
    QTest::newRow("cancelled, existing source") << "A/foto.bmp" << true << "B/casa.bmp" << true << "B"
                                                << "casa.bmp";
    QTest::newRow("nothing chosen, nothing named") << "" << false << "" << false << "start"
                                                   << "";
    QTest::newRow("nothing chosen, missing source") << "" << false << "B/casa.bmp" << false << "start"
                                                    << "";
}

void OpenPictureDialogTest::offersExistingSourceElseLastChoice()
{
    QFETCH(QString, lastChoice);
    QFETCH(bool, cancelled);
    QFETCH(QString, source);
    QFETCH(bool, sourceExists);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const char* sub : {"start", "A", "B"})
        QVERIFY(QDir(root.path()).mkdir(sub));
    // A folder named by its letter, as the dialog shows it.
    const auto at = [&](const QString& relative) { return QDir(root.path()).absoluteFilePath(relative); };
    if (sourceExists)
        QVERIFY(QFile::copy(bmpSuite + "/g/pal8.bmp", at(source)));
    quorvanel::TformMenuPrincipal window;
    window.dlAbrir->setDirectory(at("start"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (!lastChoice.isEmpty()) {
        whenModalOpens([&](QWidget*) {
            window.dlAbrir->setDirectory(at(QFileInfo(lastChoice).path()));
            fileNameField(*window.dlAbrir)->setText(QFileInfo(lastChoice).fileName());
            QTest::keyClick(fileNameField(*window.dlAbrir), cancelled ? Qt::Key_Escape : Qt::Key_Return);
        });
        window.bSeleccionarClick();
        QCOMPARE(window.txtBMP->text(), cancelled ? QString() : at(lastChoice));
    }
    window.txtBMP->setText(source.isEmpty() ? QString() : at(source));

    QString offeredFolder;
    QString offeredName;
    QString previewed;
    whenModalOpens([&](QWidget*) {
        offeredFolder = window.dlAbrir->directory().absolutePath();
        offeredName = fileNameField(*window.dlAbrir)->text();
        QTRY_VERIFY(window.dlAbrir->preview()->isSettled());
        previewed = caption(*window.dlAbrir->preview());
        window.dlAbrir->reject();
    });
    window.bSeleccionarClick();
    QCOMPARE(offeredFolder, at(folder));
    QCOMPARE(offeredName, name);
    QCOMPARE(previewed, QString(sourceExists ? " (127x64)" : "Picture:"));
}

QUORVANEL_UI_TEST_MAIN(OpenPictureDialogTest)
#include "OpenPictureDialogTest.moc"
