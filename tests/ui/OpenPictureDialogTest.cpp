// The open-picture dialog and its preview pane: the pane shows the pixels a conversion would read
// (checked against the reference pictures of the BMP suite) or "(None)", its button opens the picture
// in a window that Escape closes, a typed name need not exist, the last file is offered again, and
// the window takes the confirmed file.
#include <QApplication>
#include <QColorSpace>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "TestMain.h"
#include "conversion/TPicture.h"
#include "ui/BitmapImage.h"
#include "ui/OpenPictureDialog.h"
#include "ui/PicturePreview.h"
#include "ui/PreviewWindow.h"
#include "ui/UnidadMenuPrincipal.h"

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
    void largePictureIsSampledDown();
    void previewButtonOpensWindowThatEscapeCloses();

    void typedNameNeedNotExistAndIsOfferedAgain();
    void previewFollowsOfferedAndTypedNames();
    void windowTakesConfirmedFile();
};

void OpenPictureDialogTest::previewShowsWhatConversionReads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("reference");
    QTest::newRow("8-bit palette") << "g/pal8.bmp" << " (127x64)" << "ref/pal8.png";
    QTest::newRow("4-bit run-length") << "g/pal4rle.bmp" << " (127x64)" << "ref/pal4.png";
    QTest::newRow("16-bit 565") << "g/rgb16-565.bmp" << " (127x64)" << "ref/rgb16-565.png";
    QTest::newRow("24-bit") << "g/rgb24.bmp" << " (127x64)" << "ref/rgb24.png";
    QTest::newRow("bad file") << "b/badbitcount.bmp" << "Picture:" << "";
    QTest::newRow("missing file") << "g/no-such-file.bmp" << "Picture:" << "";
    QTest::newRow("folder") << "g" << "Picture:" << "";
    QTest::newRow("nothing selected") << "" << "Picture:" << "";
}

void OpenPictureDialogTest::previewShowsWhatConversionReads()
{
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QFETCH(QString, reference);
    PicturePreview preview;
    preview.resize(180, 240);
    preview.showFile(file.isEmpty() ? QString() : bmpSuite + "/" + file);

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

void OpenPictureDialogTest::previewButtonOpensWindowThatEscapeCloses()
{
    PicturePreview preview;
    const QString path = bmpSuite + "/g/pal8.bmp";
    preview.showFile(path);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    QCOMPARE(previewButton(preview)->toolTip(), QString("Preview"));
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
    dialog.setFileName(folder.filePath("casa.bmp"));

    QStringList captions;
    whenModalOpens([&](QWidget*) {
        PicturePreview& preview = *dialog.preview();
        QVERIFY(preview.isVisible());
        QVERIFY(preview.geometry().left() > fileNameField(dialog)->geometry().right());
        captions << caption(preview);
        QLineEdit* name = fileNameField(dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, "nada.bmp");
        captions << caption(preview);
        name->clear();
        QTest::keyClicks(name, "otra.bmp");
        captions << caption(preview);
        dialog.reject();
    });
    QVERIFY(!dialog.execute());
    QCOMPARE(captions, (QStringList{" (127x64)", "Picture:", " (125x62)"}));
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

QUORVANEL_UI_TEST_MAIN(OpenPictureDialogTest)
#include "OpenPictureDialogTest.moc"
