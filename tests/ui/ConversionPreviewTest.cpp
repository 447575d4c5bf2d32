// The preview window as a user meets it from the main window: the exact size of the JPEG that
// "Convertir" writes, no file written meanwhile, following the quality with only the newest result
// shown, the divider and Space showing source and JPEG pixels with their captions, zoom keys, failures
// in the status line, Esc; what a screen reader reads; the source file let go of, and read again when
// it was rewritten in place.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "RecordingApplication.h"
#include "TestMain.h"
#include "tests/support/Cjpeg.h"
#include "ui/preview/BeforeAfterView.h"
#include "ui/preview/ConversionPreviewWindow.h"
#include "ui/preview/PreviewStatusLine.h"
#include "ui/preview/SpanishNumbers.h"
#include "ui/window/SpinEditor.h"
#include "ui/window/UnidadMenuPrincipal.h"

using quorvanel::BeforeAfterView;
using quorvanel::ConversionPreviewWindow;
using quorvanel::TformMenuPrincipal;
using quorvanel::test::RecordingApplication;

namespace {

const QString bmpSuite = QStringLiteral(QUORVANEL_BMPSUITE);
constexpr int waitMs = 20000;

// The descriptors of this process open on `path`.
int descriptorsOpenOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int open = 0;
    for (const QFileInfo& link :
         QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        open += link.symLinkTarget() == target ? 1 : 0;
    return open;
}

// Whether `area` of a view holds a caption's white letters (the pictures of these tests have none).
bool hasCaption(const QImage& view, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(view.pixel(x, y)).lightness() > 230)
                return true;
    return false;
}

// The byte count of a status line, its digits ungrouped; -1 when there is none.
qint64 statusBytes(const QString& status)
{
    const auto match = QRegularExpression("^JPEG: ([0-9.]+) bytes").match(status);
    return match.hasMatch() ? match.captured(1).remove('.').toLongLong() : -1;
}

}  // namespace

class ConversionPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void spanishNumbers();
    void countIsTheSizeConvertirWritesAndNothingIsWritten_data();
    void countIsTheSizeConvertirWritesAndNothingIsWritten();
    void followsTheQualityShowingOnlyTheNewestResult();
    void followsTheSourceAndShowsAFailureAsTheErrorBoxWould();
    void dividerAndToggleShowSourceAndJpegPixels();
    void zoomKeysAndEscape();
    void pictureLargerThanTheScreenShowsItsOwnPixelsAt100();
    void holdsTheSourceFileOpenOnlyWhileReadingIt();
    void newSourceFitsTheWindowAndNoSourceHasAPlainTitle();
    void statusLineIsCutShortRatherThanWideningTheWindow();
    void screenReaderReadsTheRolesAndHearsTheNewSize();
    void sourceRewrittenInPlaceWithTheSameSizeIsReadAgain();

private:
    // Opens the preview from the window with the button, for `path` at `quality`, and waits for it.
    ConversionPreviewWindow* openPreview(const QString& path, int quality);

    std::unique_ptr<TformMenuPrincipal> window;
    std::unique_ptr<QTemporaryDir> folder;
};

namespace {

// The JPEG a conversion wrote, decoded by djpeg: Qt reads no JPEG where its image format plugins are
// not installed, as in the Windows programs' Qt.
QImage readBack(const QString& jpegPath)
{
    const QString bmpPath = jpegPath + ".bmp";
    quorvanel::test::djpegToBmp(jpegPath.toStdString(), bmpPath.toStdString());
    return QImage(bmpPath, "BMP");
}

}  // namespace

void ConversionPreviewTest::init()
{
    RecordingApplication::instance().boxes.clear();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<TformMenuPrincipal>();
    RecordingApplication::instance().setMainWindow(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void ConversionPreviewTest::cleanup()
{
    window.reset();
    folder.reset();
}

ConversionPreviewWindow* ConversionPreviewTest::openPreview(const QString& path, int quality)
{
    window->txtBMP->setText(path);
    window->txtPorcentajeCompresion->setValue(quality);
    // A mnemonic presses the button as a click does, a moment later.
    QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
    const bool done =
        QTest::qWaitFor([this] { return window->previewWindow() && !window->previewWindow()->encoding(); }, waitMs);
    return done ? window->previewWindow() : nullptr;
}

void ConversionPreviewTest::spanishNumbers()
{
    QCOMPARE(quorvanel::groupedDigits(0), QString("0"));
    QCOMPARE(quorvanel::groupedDigits(999), QString("999"));
    QCOMPARE(quorvanel::groupedDigits(1000), QString("1.000"));
    QCOMPARE(quorvanel::groupedDigits(1234567), QString("1.234.567"));
    QCOMPARE(quorvanel::oneDecimal(8.44), QString("8,4"));
    QCOMPARE(quorvanel::oneDecimal(8.45), QString("8,5"));
    QCOMPARE(quorvanel::oneDecimal(1234.0), QString("1.234,0"));
}

void ConversionPreviewTest::countIsTheSizeConvertirWritesAndNothingIsWritten_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("quality");
    QTest::newRow("24-bit, 60") << "g/rgb24.bmp" << 60;
    QTest::newRow("24-bit, 1") << "g/rgb24.bmp" << 1;
    QTest::newRow("8-bit run-length, 100") << "g/pal8rle.bmp" << 100;
    QTest::newRow("16-bit 565, 35") << "g/rgb16-565.bmp" << 35;
    QTest::newRow("4-bit grey, 90") << "g/pal4gs.bmp" << 90;
}

void ConversionPreviewTest::countIsTheSizeConvertirWritesAndNothingIsWritten()
{
    QFETCH(QString, picture);
    QFETCH(int, quality);
    const QString source = folder->filePath("foto.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/" + picture, source));
    ConversionPreviewWindow* preview = openPreview(source, quality);
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->windowTitle(), QString("Vista previa - foto.bmp"));
    QVERIFY(!preview->isModal());
    const QString status = preview->statusText();
    QVERIFY2(status.contains(QString(" % del original · calidad %1 · 127 × 64 píxeles").arg(quality)),
             qPrintable(status));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"foto.bmp"});
    QCOMPARE(window->txtJPEG->text(), folder->filePath("foto.jpg"));

    // "Convertir" still converts with the preview open, to a file of exactly the size shown.
    window->bConvertir->click();
    QTRY_VERIFY(QFile::exists(folder->filePath("foto.jpg")));
    QCOMPARE(statusBytes(status), QFileInfo(folder->filePath("foto.jpg")).size());
    QVERIFY(RecordingApplication::instance().boxes.empty());
}

// Qualities typed one after another while the first is still encoding: what is shown is the last
// one's, never an earlier one's, and the view and status stay meanwhile.
void ConversionPreviewTest::followsTheQualityShowingOnlyTheNewestResult()
{
    const QString source = folder->filePath("foto.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", source));
    ConversionPreviewWindow* preview = openPreview(source, 60);
    QVERIFY(preview);
    const QString first = preview->statusText();
    QSignalSpy shown(preview, &ConversionPreviewWindow::shown);
    for (const int quality : {5, 30, 95}) {
        window->txtPorcentajeCompresion->setValue(quality);
        QCOMPARE(preview->statusText(), first + " · Codificando…");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QTest::qWait(50);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(preview->statusText().contains("calidad 95"), qPrintable(preview->statusText()));

    window->bConvertir->click();
    QTRY_VERIFY(QFile::exists(folder->filePath("foto.jpg")));
    QCOMPARE(statusBytes(preview->statusText()), QFileInfo(folder->filePath("foto.jpg")).size());
}

// A new source is followed too; one that cannot be converted shows the error box's text, and an
// empty view, and no box.
void ConversionPreviewTest::followsTheSourceAndShowsAFailureAsTheErrorBoxWould()
{
    const QString source = folder->filePath("foto.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", source));
    ConversionPreviewWindow* preview = openPreview(source, 60);
    QVERIFY(preview);
    const QImage before = preview->view()->grab().toImage();

    const QString missing = folder->filePath("falta.bmp");
    window->txtBMP->setText(missing);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QCOMPARE(preview->windowTitle(), QString("Vista previa - falta.bmp"));
    QVERIFY(RecordingApplication::instance().boxes.empty());
    QVERIFY(preview->view()->grab().toImage() != before);
    const QString status = preview->statusText();

    window->bConvertir->click();
    QTRY_COMPARE(RecordingApplication::instance().boxes.size(), std::size_t(1));
    QCOMPARE(status, RecordingApplication::instance().boxes.front().text);
}

// A picture of one saturated colour, which quality 1 visibly changes: left of the divider the view
// shows the source's colour and right of it the JPEG's (as read back from the file "Convertir"
// writes); Space shows the whole source, the whole JPEG, then both again; each side is captioned where
// it has room.
void ConversionPreviewTest::dividerAndToggleShowSourceAndJpegPixels()
{
    const QString source = folder->filePath("rojo.bmp");
    QImage red(64, 48, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(source, "BMP"));
    ConversionPreviewWindow* preview = openPreview(source, 1);
    QVERIFY(preview);
    window->bConvertir->click();
    QTRY_VERIFY(QFile::exists(folder->filePath("rojo.jpg")));
    const QRgb jpegColour = readBack(folder->filePath("rojo.jpg")).pixel(32, 24);
    const QRgb sourceColour = qRgb(255, 0, 0);
    QVERIFY(jpegColour != sourceColour);

    BeforeAfterView* view = preview->view();
    view->resize(200, 150);
    view->setZoom(2.0);  // the picture covers the middle of the view
    const auto colourAt = [view](double fraction) {
        return view->grab().toImage().pixel(int(fraction * view->width()), view->height() / 2);
    };
    for (const double divider : {0.5, 0.3}) {
        view->setDivider(divider);
        QCOMPARE(colourAt(divider - 0.1), sourceColour);
        QCOMPARE(colourAt(divider + 0.1), jpegColour);
    }
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(view->shown(), BeforeAfterView::Shown::Source);
    QCOMPARE(colourAt(0.6), sourceColour);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(view->shown(), BeforeAfterView::Shown::Jpeg);
    QCOMPARE(colourAt(0.2), jpegColour);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(view->shown(), BeforeAfterView::Shown::Both);
    QCOMPARE(colourAt(0.3 - 0.1), sourceColour);
    QCOMPARE(colourAt(0.3 + 0.1), jpegColour);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(view->shown(), BeforeAfterView::Shown::Source);
    // Dragging the divider splits the view again.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(int(0.3 * view->width()), 75));
    QTest::mouseMove(view, QPoint(int(0.7 * view->width()), 75));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(int(0.7 * view->width()), 75));
    QCOMPARE(view->shown(), BeforeAfterView::Shown::Both);
    QCOMPARE(colourAt(0.6), sourceColour);
    QCOMPARE(colourAt(0.8), jpegColour);

    // Each side says what it shows in its top corner, where there is room for it.
    view->resize(400, 150);
    view->setDivider(0.5);
    QVERIFY(hasCaption(view->grab().toImage(), QRect(0, 0, 100, 40)));
    QVERIFY(hasCaption(view->grab().toImage(), QRect(300, 0, 100, 40)));
    view->setDivider(0.02);
    QVERIFY(!hasCaption(view->grab().toImage(), QRect(0, 0, 20, 40)));
    QVERIFY(view->accessibleDescription().startsWith("Izquierda: el BMP original; derecha: el JPEG."));
}

void ConversionPreviewTest::zoomKeysAndEscape()
{
    const QString source = folder->filePath("foto.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", source));
    ConversionPreviewWindow* preview = openPreview(source, 60);
    QVERIFY(preview);
    BeforeAfterView* view = preview->view();
    view->setMinimumSize(1, 1);
    view->resize(100, 50);  // smaller than the 127 × 64 picture
    QVERIFY(!view->zoom());
    QVERIFY(view->scale() < 1);
    QTest::keyClick(view, Qt::Key_2);
    QCOMPARE(view->zoom(), std::optional<double>(2.0));
    QTest::keyClick(view, Qt::Key_1);
    QCOMPARE(view->scale(), 1.0);
    QTest::keyClick(view, Qt::Key_0);
    QVERIFY(!view->zoom());
    QCOMPARE(view->accessibleName(), QString("Imagen antes y después"));

    // The button brings the same window forward; Esc closes it.
    window->bVistaPrevia->click();
    QCOMPARE(window->previewWindow(), preview);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!window->previewWindow());
    QVERIFY(window->isVisible());
}

// A picture four times as wide as the screen is shown from a sampling that fits the screen, which keeps
// only every fourth column; at 100 % the part in view is decoded at full size, so every column shows: the source's
// own colour left of the divider and the JPEG's (as read back from the file "Convertir" writes) right
// of it.
void ConversionPreviewTest::pictureLargerThanTheScreenShowsItsOwnPixelsAt100()
{
    const QString source = folder->filePath("rayas.bmp");
    const QSize screen = window->screen()->size();
    QImage stripes(screen.width() * 4, 64, QImage::Format_RGB888);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixelColor(x, y, x % 2 == 0 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    QVERIFY(stripes.save(source, "BMP"));
    ConversionPreviewWindow* preview = openPreview(source, 100);
    QVERIFY(preview);
    window->bConvertir->click();
    QTRY_VERIFY(QFile::exists(folder->filePath("rayas.jpg")));
    const QImage jpeg = readBack(folder->filePath("rayas.jpg"));
    QCOMPARE(jpeg.size(), stripes.size());

    BeforeAfterView* view = preview->view();
    view->setZoom(1.0);
    QVERIFY(view->waitsForDetail());
    // Until the picture's own pixels are there, neither side shows its sampling enlarged.
    const QImage waiting = view->grab().toImage();
    const QColor empty = view->palette().color(QPalette::Dark);
    for (const double x : {0.25, 0.75})
        QCOMPARE(QColor(waiting.pixel(int(x * view->width()), view->height() / 2)).rgb(), empty.rgb());
    QTRY_VERIFY_WITH_TIMEOUT(!view->waitsForDetail(), waitMs);
    QVERIFY(view->detailArea().contains(view->visibleArea()));
    QVERIFY(view->detailArea().width() < stripes.width());  // only a part is decoded
    view->setDivider(0.5);
    const QImage shown = view->grab().toImage();
    // Centred at 100 %: the picture pixel under a view pixel's centre.
    const auto pictureAt = [&](int x, int y) {
        return QPoint(int(std::floor(x + 0.5 - (view->width() - stripes.width()) / 2.0)),
                      int(std::floor(y + 0.5 - (view->height() - stripes.height()) / 2.0)));
    };
    const int y = view->height() / 2;
    const int half = view->width() / 2;
    for (const int x : {10, 11, 50, 51}) {
        QCOMPARE(QColor(shown.pixel(x, y)), stripes.pixelColor(pictureAt(x, y)));
        QCOMPARE(QColor(shown.pixel(half + x, y)), jpeg.pixelColor(pictureAt(half + x, y)));
    }
}

// The preview keeps what it shows in memory, not the source file: a USB stick can be unmounted and a
// replaced file is let go with the preview open, after a conversion, at 100 % (the part in view read at
// full size) and after a change of quality alike.
void ConversionPreviewTest::holdsTheSourceFileOpenOnlyWhileReadingIt()
{
    const QString source = folder->filePath("ancha.bmp");
    QImage wide(window->screen()->size().width() * 2, 32, QImage::Format_RGB888);
    wide.fill(QColor(0, 128, 255));
    QVERIFY(wide.save(source, "BMP"));
    ConversionPreviewWindow* preview = openPreview(source, 60);
    QVERIFY(preview);
    QCOMPARE(descriptorsOpenOn(source), 0);

    window->bConvertir->click();
    QTRY_VERIFY(QFile::exists(folder->filePath("ancha.jpg")));
    QCOMPARE(descriptorsOpenOn(source), 0);

    BeforeAfterView* view = preview->view();
    view->setZoom(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!view->waitsForDetail(), waitMs);
    QCOMPARE(descriptorsOpenOn(source), 0);

    window->txtPorcentajeCompresion->setValue(30);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QVERIFY(preview->statusText().contains("calidad 30"));
    QCOMPARE(descriptorsOpenOn(source), 0);
}

// A file rewritten where it stands, to the same size and even to the same time of change (as a tool
// that keeps times does), is another picture: the next request shows it, not the one kept.
void ConversionPreviewTest::sourceRewrittenInPlaceWithTheSameSizeIsReadAgain()
{
    const QString source = folder->filePath("color.bmp");
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(QColor(255, 0, 0));
    QVERIFY(picture.save(source, "BMP"));
    ConversionPreviewWindow* preview = openPreview(source, 90);
    QVERIFY(preview);
    BeforeAfterView* view = preview->view();
    view->setDivider(1.0);  // all source
    const auto shownColour = [view] { return QColor(view->grab().toImage().pixel(view->rect().center())); };
    QCOMPARE(shownColour(), QColor(255, 0, 0));

    const QFileInfo before(source);
    const QDateTime modified = before.lastModified();
    picture.fill(QColor(0, 0, 255));
    QVERIFY(picture.save(source, "BMP"));  // truncated and written again: the same file
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    const QFileInfo after(source);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.lastModified(), modified);

    window->txtPorcentajeCompresion->setValue(91);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QCOMPARE(shownColour(), QColor(0, 0, 255));
}

// Zoomed out on one picture and then given another, the view fits the window again; a new quality
// keeps the zoom. With no source named the title has no dangling dash.
void ConversionPreviewTest::newSourceFitsTheWindowAndNoSourceHasAPlainTitle()
{
    const QString first = folder->filePath("una.bmp");
    const QString second = folder->filePath("otra.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", first));
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", second));
    ConversionPreviewWindow* preview = openPreview(first, 60);
    QVERIFY(preview);
    preview->view()->setZoom(0.25);
    window->txtPorcentajeCompresion->setValue(50);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QCOMPARE(preview->view()->zoom(), std::optional<double>(0.25));

    window->txtBMP->setText(second);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QVERIFY(!preview->view()->zoom());
    QCOMPARE(preview->windowTitle(), QString("Vista previa - otra.bmp"));

    window->txtBMP->clear();
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QCOMPARE(preview->windowTitle(), QString("Vista previa"));
}

// A narrow window keeps its width: the status line is cut short with "…", " · Codificando…" included,
// and its whole text is still what it holds.
void ConversionPreviewTest::statusLineIsCutShortRatherThanWideningTheWindow()
{
    const QString source = folder->filePath("foto.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", source));
    ConversionPreviewWindow* preview = openPreview(source, 60);
    QVERIFY(preview);
    preview->resize(240, 300);
    QCOMPARE(preview->width(), 240);
    window->txtPorcentajeCompresion->setValue(61);
    QVERIFY(preview->statusText().endsWith(" · Codificando…"));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(preview->width(), 240);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(preview->width(), 240);
    QVERIFY(preview->minimumSizeHint().width() <= 240);
    QVERIFY(preview->statusText().startsWith("JPEG: "));
    QVERIFY(preview->statusText().endsWith("127 × 64 píxeles"));
    QVERIFY(preview->statusLine()->text().endsWith("…"));
}

// What a screen reader meets in the preview: a frame named by its title, the picture an image whose
// description says which side is which, and the status line a text holding the whole line (its value
// too). That a new size is announced is heard through the accessibility bus (accessible_tree.py).
void ConversionPreviewTest::screenReaderReadsTheRolesAndHearsTheNewSize()
{
    const QString source = folder->filePath("foto.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", source));
    ConversionPreviewWindow* preview = openPreview(source, 60);
    QVERIFY(preview);

    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(preview);
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), QString("Vista previa - foto.bmp"));
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(preview->view());
    QCOMPARE(picture->role(), QAccessible::Graphic);
    QCOMPARE(picture->text(QAccessible::Name), QString("Imagen antes y después"));
    QVERIFY(picture->text(QAccessible::Description).contains("derecha: el JPEG"));
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(preview->statusLine());
    QCOMPARE(status->role(), QAccessible::StaticText);
    QCOMPARE(status->text(QAccessible::Name), QString("Tamaño del JPEG"));
    QCOMPARE(status->text(QAccessible::Value), preview->statusText());
    QVERIFY(status->textInterface());
    QCOMPARE(status->textInterface()->text(0, status->textInterface()->characterCount()), preview->statusText());

    window->txtPorcentajeCompresion->setValue(20);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->encoding(), waitMs);
    QVERIFY(preview->statusText().contains("calidad 20"));
    QCOMPARE(status->text(QAccessible::Value), preview->statusText());
    // Its number is the JPEG's size, whose change a screen reader hears (accessible_tree.py).
    QCOMPARE(status->valueInterface()->currentValue().toLongLong(), statusBytes(preview->statusText()));
}

QUORVANEL_UI_TEST_MAIN(ConversionPreviewTest)
#include "ConversionPreviewTest.moc"
