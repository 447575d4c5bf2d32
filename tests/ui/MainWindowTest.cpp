// The main window as a user meets it: the destination derived while a path is typed or picked, the
// quality as read by a conversion, Alt+C and the mouse converting a real file, the error box, the
// layout, the keyboard order, the link and dropped files.
#include <QAccessible>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "RecordingApplication.h"
#include "TestMain.h"
#include "conversion/Conversion.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/TempDir.h"
#include "ui/opendialog/OpenPictureDialog.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/HiddenPictureOwner.h"
#include "ui/window/SpinEditor.h"
#include "ui/window/StartupFile.h"
#include "ui/window/UnidadMenuPrincipal.h"

// The QAccessible::Role column of controlsHaveAccessibleNamesAndRoles_data() travels through
// QMetaType from addColumn() to QFETCH, which needs this declaration at global scope.
Q_DECLARE_METATYPE(QAccessible::Role)

using quorvanel::TformMenuPrincipal;
using quorvanel::test::RecordingApplication;

namespace {

// The folder of sample bitmaps, which the build passes in as a string literal. init() copies from
// it, so the tests never write beside the samples.
const QString bmpSuite = QStringLiteral(QUORVANEL_BMPSUITE);

// An answer of the scripted dialog that makes it fail as a dialog can, for want of memory.
const QString failingDialog = QStringLiteral("<fails>");

// A window whose open dialog answers from a script: each entry is the file the user confirms, an
// empty text for Cancel, or failingDialog.
class ScriptedWindow : public TformMenuPrincipal {
public:
    // Taken from the front, one entry per opening. A test must queue at least as many answers as
    // it opens the dialog, since front() on an empty deque is undefined.
    std::deque<QString> answers;
    // One title per opening, so its size also tells how often the dialog was asked for, cancelled
    // and failing openings included.
    QStringList titlesSeen;

protected:
    bool executeOpenDialog() override
    {
        // The title is noted before the answer is looked at, so that an opening that throws is
        // counted as well.
        titlesSeen << dlAbrir->windowTitle();
        const QString answer = answers.front();
        // The answer leaves the queue before it can throw. After a failing opening the next one
        // therefore meets the next entry, not the same failure again.
        answers.pop_front();
        if (answer == failingDialog)
            throw std::bad_alloc();
        // Cancel leaves the file name in dlAbrir as the last confirmed choice set it.
        if (answer.isEmpty())
            return false;
        dlAbrir->setFileName(answer);
        return true;
    }
};

// Types `text` key by key, as a keyboard with any letter would (QTest::keyClicks knows only ASCII).
void typeText(QWidget* widget, const QString& text)
{
    // The key code comes from the upper-case letter and the text from the letter itself: 'a' is
    // sent as code 0x41, Qt::Key_A, with the text "a", and 'ñ' as 0xD1 with "ñ". A line edit
    // inserts the text, so the case survives without a Shift modifier.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character.toUpper().unicode()), QString(character),
                            Qt::NoModifier);
}

// A file that cannot be opened gives the same empty array as an empty file, so the result alone
// does not tell whether the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the conversion library itself writes for `source` at `quality`.
QByteArray referenceJpeg(const QString& source, const QString& folder, int quality)
{
    // The quality is part of the name, so quality 100 gives reference-100.jpg, which can collide
    // neither with another quality nor with the window's own casa.jpg. It lies in the test's
    // folder and goes away with it.
    const QString reference = folder + QString("/reference-%1.jpg").arg(quality);
    quorvanel::TPicture holder;
    // QFile::encodeName turns the text into the bytes that the file system uses for names, so that
    // both paths reach the library in the form the system expects.
    quorvanel::test::convertAtQuality(holder, QFile::encodeName(source).toStdString(),
                                      QFile::encodeName(reference).toStdString(), quality);
    return fileBytes(reference);
}

}  // namespace

// Drives a real window through simulated keys, clicks, drags and accessibility calls, then looks
// at its controls, the files on disk and the recorded error boxes. QTest runs init() before each
// test function and each data row and cleanup() after it, so no row sees the window or folder of
// another. A test sets what must precede showing, such as the scripted answers, then calls
// showWindow() and acts. The _data functions run before init(), so their rows name controls by
// text, which controlNamed() resolves later.
class MainWindowTest : public QObject {
    Q_OBJECT

public slots:
    // Stands in for the desktop's browser.
    void openUrl(const QUrl& url) { openedUrls << url; }

private slots:
    void init();
    void cleanup();

    void derivesDestinationWhileTyping_data();
    void derivesDestinationWhileTyping();
    void clearingSourceLeavesBareExtension();
    void dialogChoiceDerivesUnlessSameSource();

    void convertsWithAltCAtQualityRead_data();
    void convertsWithAltCAtQualityRead();
    void mouseClickLimitsEditorBeforeConverting();
    void failureShowsErrorBoxAndKeepsFields_data();
    void failureShowsErrorBoxAndKeepsFields();
    void conversionLetsGoOfTheSource();
    void failingDialogShowsErrorBoxAndWindowGoesOn();

    void enterPressesFocusedButtonOnly_data();
    void enterPressesFocusedButtonOnly();

    void controlsHaveDesignedGeometryAndTexts_data();
    void controlsHaveDesignedGeometryAndTexts();
    void windowIsFixedWithoutMaximise();
    void captionsSizeToTextEndingBeforeFields();
    void convertCaptionFitsInsideItsButton();
    void linkIsDockedBlueLine();
    void tabOrderAndFirstFocus();
    void qualityEditorStartsAt60WithArrowsInside();
    void openDialogIsConfigured();

    void linkOpensWebAddress();
    void controlsHaveAccessibleNamesAndRoles_data();
    void controlsHaveAccessibleNamesAndRoles();
    void qualityEditorIsSpinButtonWithValueAndRange();
    void pictureHolderIsNotInTheTree();
    void captionLabelsLabelTheirFields();
    void linkPressActionOpensWebAddress();
    void droppedFileBecomesSource_data();
    void droppedFileBecomesSource();

    void dropIsCopyOfOneFile_data();
    void dropIsCopyOfOneFile();

    void startsWithFileArgumentUnconverted_data();
    void startsWithFileArgumentUnconverted();

private:
    // The window, shown and active, with a copy of rgb24.bmp as `source`.
    void showWindow();
    // The window's control of that name, or the quality editor's "upArrow" and "downArrow".
    QWidget* controlNamed(const QString& name) const;

    // Exists from init() to cleanup(). The application is handed the bare pointer, while ownership
    // stays here.
    std::unique_ptr<ScriptedWindow> window;
    std::unique_ptr<QTemporaryDir> folder;
    // The full path of casa.bmp in the temporary folder, so the destination derived from it,
    // casa.jpg, falls in the same folder.
    QString source;
    // Filled by openUrl() while a test has it installed as the handler for https, and emptied by
    // init().
    QList<QUrl> openedUrls;
};

void MainWindowTest::init()
{
    // The application object outlives the windows. Boxes left by an earlier row would upset the
    // tests that expect exactly one box or none.
    RecordingApplication::instance().boxes.clear();
    openedUrls.clear();
    folder = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes QTest skip the test function, so no test runs without its
    // folder or its source.
    QVERIFY(folder->isValid());
    source = folder->filePath("casa.bmp");
    QVERIFY(QFile::copy(bmpSuite + "/g/rgb24.bmp", source));
    window = std::make_unique<ScriptedWindow>();
    // Done anew for each test, because the window given for the previous one has been destroyed.
    RecordingApplication::instance().setMainWindow(window.get());
}

void MainWindowTest::cleanup()
{
    // The window goes before the folder, so that it is no longer there when QTemporaryDir deletes
    // the folder and the files in it.
    window.reset();
    folder.reset();
}

void MainWindowTest::showWindow()
{
    window->show();
    // Qt reports a focus widget only in an active window, so the tests of focus and keys would
    // find none if they went on as soon as show() returned.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

QWidget* MainWindowTest::controlNamed(const QString& name) const
{
    // Built at each call, since the pointers belong to the window of the current test. The names
    // are those used in the data rows, and a name not listed gives a null pointer.
    const std::pair<QString, QWidget*> controls[] = {
        {"Label1", window->Label1},
        {"txtBMP", window->txtBMP},
        {"bSeleccionar", window->bSeleccionar},
        {"txtJPEG", window->txtJPEG},
        {"Label2", window->Label2},
        {"bConvertir", window->bConvertir},
        {"bVistaPrevia", window->bVistaPrevia},
        {"Label3", window->Label3},
        {"txtPorcentajeCompresion", window->txtPorcentajeCompresion},
        {"upArrow", window->txtPorcentajeCompresion->upButton()},
        {"downArrow", window->txtPorcentajeCompresion->downButton()},
        {"imagenBMP", window->imagenBMP},
        {"LWEB", window->LWEB},
        {"formMenuPrincipal", window.get()},
    };
    const auto found = std::find_if(std::begin(controls), std::end(controls), [&](auto& c) { return c.first == name; });
    return found == std::end(controls) ? nullptr : found->second;
}

void MainWindowTest::derivesDestinationWhileTyping_data()
{
    // What the rows expect: the ending after the last dot of the file name gives way to ".jpg",
    // and a name without a dot gets ".jpg" added. A dot in a folder name does not count.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("destination");
    QTest::newRow("windows path") << "C:\\fotos\\casa.bmp"
                                  << "C:\\fotos\\casa.jpg";
    // The destination follows each key, so a half-typed path is derived as if it were complete: at
    // "C:\f" the field already shows "C:\f.jpg".
    QTest::newRow("while typing the folder") << "C:\\f"
                                             << "C:\\f.jpg";
    // The bare dot counts as an empty ending and is replaced, which gives "casa.jpg" and not
    // "casa..jpg".
    QTest::newRow("while typing the extension") << "C:\\fotos\\casa."
                                                << "C:\\fotos\\casa.jpg";
    QTest::newRow("dot in a folder name") << "C:\\mis.fotos\\casa"
                                          << "C:\\mis.fotos\\casa.jpg";
    // Just the last ending is replaced: ".bmp" goes and ".tar" stays.
    QTest::newRow("two extensions") << "casa.tar.bmp"
                                    << "casa.tar.jpg";
    QTest::newRow("drive without folder") << "C:casa"
                                          << "C:casa.jpg";
    QTest::newRow("upper-case extension") << "CASA.BMP"
                                          << "CASA.jpg";
    QTest::newRow("linux path") << "/home/ana/fotos/casa.bmp"
                                << "/home/ana/fotos/casa.jpg";
    QTest::newRow("linux dot in a folder name") << "/home/ana/mis.fotos/casa"
                                                << "/home/ana/mis.fotos/casa.jpg";
    // The name after the last slash is empty, so ".jpg" is added to the folder path. The ".d"
    // belongs to the folder and is kept.
    QTest::newRow("linux folder only") << "/home/ana/fotos.d/"
                                       << "/home/ana/fotos.d/.jpg";
    // The row for which typeText() is needed, as QTest::keyClicks could not type these letters.
    QTest::newRow("non-ascii name") << "/home/ana/año ñandú.bmp"
                                    << "/home/ana/año ñandú.jpg";
}

void MainWindowTest::derivesDestinationWhileTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, destination);
    showWindow();
    typeText(window->txtBMP, typed);
    // Checked first, so that a key lost on the way shows up here and not as a wrongly derived
    // destination.
    QCOMPARE(window->txtBMP->text(), typed);
    QCOMPARE(window->txtJPEG->text(), destination);
}

void MainWindowTest::clearingSourceLeavesBareExtension()
{
    showWindow();
    QCOMPARE(window->txtJPEG->text(), QString());  // nothing derived before the first change
    QTest::keyClicks(window->txtBMP, "casa.bmp");
    // With everything selected, a single Backspace takes the field from "casa.bmp" to empty in one
    // change. The empty source then derives ".jpg", unlike the untouched field, which derives
    // nothing.
    window->txtBMP->selectAll();
    QTest::keyClick(window->txtBMP, Qt::Key_Backspace);
    QCOMPARE(window->txtJPEG->text(), QString(".jpg"));
}

void MainWindowTest::dialogChoiceDerivesUnlessSameSource()
{
    // In order: a first choice, the same file again, Cancel, and another file. Nothing is
    // converted here, so the files need not exist.
    window->answers = {"/fotos/casa.bmp", "/fotos/casa.bmp", "", "/fotos/otra.bmp"};
    showWindow();

    QTest::mouseClick(window->bSeleccionar, Qt::LeftButton);
    QCOMPARE(window->txtBMP->text(), QString("/fotos/casa.bmp"));
    QCOMPARE(window->txtJPEG->text(), QString("/fotos/casa.jpg"));

    // An edited destination that no derivation from the source could give, so any new derivation
    // would show.
    window->txtJPEG->setText("/otro/sitio.jpg");
    window->bSeleccionarClick();  // the same file again: no change, so the edited destination stays
    QCOMPARE(window->txtJPEG->text(), QString("/otro/sitio.jpg"));

    window->bSeleccionarClick();  // cancelled
    QCOMPARE(window->txtBMP->text(), QString("/fotos/casa.bmp"));
    QCOMPARE(window->txtJPEG->text(), QString("/otro/sitio.jpg"));

    window->bSeleccionarClick();
    // Another file counts as a change, so the edited destination is overwritten by the derived
    // one.
    QCOMPARE(window->txtJPEG->text(), QString("/fotos/otra.jpg"));
    // Four openings with the same title, the cancelled one among them.
    QCOMPARE(window->titlesSeen, QStringList(4, "Seleccione el fichero BMP"));
}

void MainWindowTest::convertsWithAltCAtQualityRead_data()
{
    // The text is put in the editor as it stands, and the second column is the quality that the
    // conversion must read from it. Numbers outside 1 to 100 go to the nearer limit, and text that
    // is no whole number counts as 1.
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<int>("quality");
    QTest::newRow("initial") << "60" << 60;
    QTest::newRow("above the range") << "250" << 100;
    QTest::newRow("below the range") << "0" << 1;
    QTest::newRow("empty") << "" << 1;
    // Not cut to 6: the comma makes the whole text unreadable as an integer, so the lowest quality
    // applies.
    QTest::newRow("decimal") << "6,5" << 1;
    // The number does not fit in a 32-bit integer, whose limit is 2147483647. It therefore reads
    // as no number and gives 1, where 250 is a readable number above the range and gives 100.
    QTest::newRow("too long for an integer") << "99999999999" << 1;
}

void MainWindowTest::convertsWithAltCAtQualityRead()
{
    QFETCH(QString, editorText);
    QFETCH(int, quality);
    showWindow();
    QTest::keyClicks(window->txtBMP, source);
    const QString destination = folder->filePath("casa.jpg");
    QCOMPARE(window->txtJPEG->text(), destination);
    // Set directly, without moving the focus to the editor, so the text is still out of range when
    // the conversion reads it.
    window->txtPorcentajeCompresion->setText(editorText);

    // The key goes to the window and not to the button: the "&" in "&Convertir" makes Alt+C a
    // shortcut that works wherever the focus is.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
    // A mnemonic animates the button, and clicked() follows a moment later, so the test waits for
    // the file instead of checking at once.
    QTRY_VERIFY(QFile::exists(destination));

    // Equal byte for byte to a file written at the expected quality, which proves the quality used
    // without decoding the picture.
    QCOMPARE(fileBytes(destination), referenceJpeg(source, folder->path(), quality));
    QVERIFY(RecordingApplication::instance().boxes.empty());
    // The focus never left txtBMP, so the editor still shows what was typed.
    QCOMPARE(window->txtPorcentajeCompresion->text(), editorText);
    QCOMPARE(window->txtBMP->text(), source);
}

void MainWindowTest::mouseClickLimitsEditorBeforeConverting()
{
    showWindow();
    QTest::keyClicks(window->txtBMP, source);
    window->txtPorcentajeCompresion->setFocus();
    // The selection makes the typed "250" replace the initial "60" instead of being added to it.
    window->txtPorcentajeCompresion->selectAll();
    QTest::keyClicks(window->txtPorcentajeCompresion, "250");

    // The press moves the focus to the button, so the editor loses it and turns 250 into 100. The
    // conversion comes with the release and finds the text already limited.
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);

    QCOMPARE(window->txtPorcentajeCompresion->text(), QString("100"));
    const QString destination = folder->filePath("casa.jpg");
    // No waiting here, unlike after Alt+C: a simulated click emits clicked() before mouseClick()
    // returns.
    QCOMPARE(fileBytes(destination), referenceJpeg(source, folder->path(), 100));
}

void MainWindowTest::failureShowsErrorBoxAndKeepsFields_data()
{
    QTest::addColumn<QString>("typedSource");
    QTest::addColumn<QString>("message");
    // Typing nothing changes nothing, so no destination is derived and both fields are empty when
    // the button is pressed.
    QTest::newRow("both fields empty") << ""
                                       << "Unknown picture file extension (.)";
    // The message names the path in full, as typed.
    QTest::newRow("missing source") << "/no/such/folder/casa.bmp"
                                    << "Cannot open file /no/such/folder/casa.bmp.";
}

void MainWindowTest::failureShowsErrorBoxAndKeepsFields()
{
    QFETCH(QString, typedSource);
    QFETCH(QString, message);
    showWindow();
    QTest::keyClicks(window->txtBMP, typedSource);
    // Remembered before the click, whether derived or empty, so that the check after the failure
    // can tell that the field was left alone.
    const QString destination = window->txtJPEG->text();

    QTest::mouseClick(window->bConvertir, Qt::LeftButton);

    // A reference to the live list, so the last check of this test also sees any box added by the
    // second conversion.
    auto& boxes = RecordingApplication::instance().boxes;
    // QCOMPARE takes two values of the same type, hence the std::size_t around the expected count.
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].text, message);
    QCOMPARE(boxes[0].title, QString("Quorvanel"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The box has the window as its owner, not the desktop.
    QCOMPARE(boxes[0].owner, window.get());
    QCOMPARE(window->txtBMP->text(), typedSource);
    QCOMPARE(window->txtJPEG->text(), destination);
    QCOMPARE(window->txtPorcentajeCompresion->text(), QString("60"));

    // The window goes on working.
    window->txtBMP->setText(source);
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);
    QVERIFY(QFile::exists(folder->filePath("casa.jpg")));
    // Still the one box of the failure: the conversion that worked added none.
    QCOMPARE(boxes.size(), std::size_t(1));
}

// The same default handler serves every handler, not only the conversion's.
// After a conversion, successful or not, the window holds no descriptor of its source, so that a deleted
// source frees its space and a removable disk can be unmounted.
void MainWindowTest::conversionLetsGoOfTheSource()
{
    showWindow();
    window->txtBMP->setText(source);
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);
    QVERIFY(QFile::exists(folder->filePath("casa.jpg")));
    QCOMPARE(quorvanel::test::descriptorsOpenOn(QFile::encodeName(source).toStdString()), 0);

    // The folder "falta" was never made, so this conversion fails on its destination while the
    // source remains a good file.
    window->txtJPEG->setText(folder->filePath("falta/casa.jpg"));
    QTest::mouseClick(window->bConvertir, Qt::LeftButton);
    // Shows that the second conversion did fail, without which the next line would just repeat the
    // check made after a success.
    QCOMPARE(RecordingApplication::instance().boxes.size(), std::size_t(1));
    QCOMPARE(quorvanel::test::descriptorsOpenOn(QFile::encodeName(source).toStdString()), 0);
}

void MainWindowTest::failingDialogShowsErrorBoxAndWindowGoesOn()
{
    showWindow();
    window->txtBMP->setText(source);
    // A name other than the casa.jpg that the source derives, so that a new derivation after the
    // failure would be noticed.
    const QString edited = folder->filePath("editado.jpg");
    window->txtJPEG->setText(edited);
    // The first opening throws and the second confirms the file already in txtBMP. That is no
    // change of source, so the edited destination holds until the conversion.
    window->answers = {failingDialog, source};

    QTest::mouseClick(window->bSeleccionar, Qt::LeftButton);
    auto& boxes = RecordingApplication::instance().boxes;
    QCOMPARE(boxes.size(), std::size_t(1));
    // The std::bad_alloc thrown by the script reaches the user as this text.
    QCOMPARE(boxes[0].text, QString("Out of memory."));
    QCOMPARE(window->txtBMP->text(), source);
    QCOMPARE(window->txtJPEG->text(), edited);

    // The dialog opens again, and the window still converts.
    QTest::mouseClick(window->bSeleccionar, Qt::LeftButton);
    // Two, since the script notes the title before it throws.
    QCOMPARE(window->titlesSeen.size(), 2);
    QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
    // The file appears under the edited name, so neither the failed opening nor the repeated
    // choice touched the destination.
    QTRY_VERIFY(QFile::exists(edited));
    QCOMPARE(boxes.size(), std::size_t(1));
}

// Enter and keypad Enter press the focused button, as Space does; in a field they do nothing.
void MainWindowTest::enterPressesFocusedButtonOnly_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pressed");  // the button clicked, "" for none
    // The columns are declared as int and QTest compares types exactly, so enumerators are turned
    // into int before they go into a row.
    const int keypad = Qt::KeypadModifier;
    for (const char* button : {"bSeleccionar", "bConvertir"}) {
        QTest::addRow("%s, Enter", button) << button << int(Qt::Key_Return) << 0 << button;
        // Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad, which also
        // carries the keypad modifier. A handler that knows one code, or insists on no modifiers,
        // would miss this row.
        QTest::addRow("%s, keypad Enter", button) << button << int(Qt::Key_Enter) << keypad << button;
        QTest::addRow("%s, Space", button) << button << int(Qt::Key_Space) << 0 << button;
        // Ctrl makes it another key combination, which must press nothing even on a focused
        // button.
        QTest::addRow("%s, Ctrl+Enter", button) << button << int(Qt::Key_Return) << int(Qt::ControlModifier) << "";
    }
    for (const char* field : {"txtBMP", "txtJPEG", "txtPorcentajeCompresion"}) {
        QTest::addRow("%s, Enter", field) << field << int(Qt::Key_Return) << 0 << "";
        QTest::addRow("%s, keypad Enter", field) << field << int(Qt::Key_Enter) << keypad << "";
    }
}

void MainWindowTest::enterPressesFocusedButtonOnly()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pressed);
    window->answers = {""};  // "..." opens the dialog, which is cancelled
    showWindow();
    // The spies must be connected before the key is sent. They count each clicked(), so a key that
    // pressed a button twice would fail too.
    QSignalSpy selected(window->bSeleccionar, &QPushButton::clicked);
    QSignalSpy converted(window->bConvertir, &QPushButton::clicked);
    QWidget* control = controlNamed(focused);
    control->setFocus();
    // Shows that the control really took the focus, without which the key would prove nothing
    // about a focused button.
    QCOMPARE(QApplication::focusWidget(), control);

    QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(selected.size(), pressed == "bSeleccionar" ? 1 : 0);
    // Where bConvertir is pressed, both fields are empty, so the conversion ends in a recorded
    // error box. This test counts the press alone.
    QCOMPARE(converted.size(), pressed == "bConvertir" ? 1 : 0);
    // The dialog opens exactly as often as bSeleccionar is clicked, and never for a key pressed in
    // a field.
    QCOMPARE(window->titlesSeen.size(), pressed == "bSeleccionar" ? 1 : 0);
}

void MainWindowTest::controlsHaveDesignedGeometryAndTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // Each rectangle is left, top, width and height inside the window. The fields start at 76, and
    // both rows end at 447: 428 + 19 for the button after txtBMP, 76 + 371 for txtJPEG.
    QTest::newRow("txtBMP") << "txtBMP" << QRect(76, 13, 350, 21) << "";
    QTest::newRow("bSeleccionar") << "bSeleccionar" << QRect(428, 13, 19, 21) << "...";
    QTest::newRow("txtJPEG") << "txtJPEG" << QRect(76, 38, 371, 21) << "";
    // The button ends at 123 + 54 = 177, which leaves 6 pixels before bVistaPrevia at 183. A
    // caption that needs more room cannot widen it.
    QTest::newRow("bConvertir") << "bConvertir" << QRect(123, 62, 54, 23) << "&Convertir";
    QTest::newRow("bVistaPrevia") << "bVistaPrevia" << QRect(183, 62, 75, 23) << "&Vista previa";
    QTest::newRow("txtPorcentajeCompresion") << "txtPorcentajeCompresion" << QRect(76, 63, 44, 22) << "60";
    QTest::newRow("imagenBMP") << "imagenBMP" << QRect(312, 72, 22, 12) << "";
}

void MainWindowTest::controlsHaveDesignedGeometryAndTexts()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    showWindow();
    QWidget* control = controlNamed(name);
    QCOMPARE(control->geometry(), geometry);
    // The text column is compared where the control is a line edit or a push button; for other
    // kinds the row checks the geometry and the visibility.
    if (auto* field = qobject_cast<QLineEdit*>(control))
        QCOMPARE(field->text(), text);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        // In a QDialog a default or auto-default button answers an Enter pressed in a field, which
        // enterPressesFocusedButtonOnly() rules out.
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    // The picture holder has a place in the layout but must stay hidden, while the other controls
    // of the table must show.
    QCOMPARE(control->isVisible(), control != window->imagenBMP);
}

void MainWindowTest::windowIsFixedWithoutMaximise()
{
    showWindow();
    QCOMPARE(window->windowTitle(), QString("Quorvanel"));
    QCOMPARE(window->size(), QSize(452, 111));
    // A minimum and a maximum equal to the size are what keep the user from resizing the window.
    QCOMPARE(window->minimumSize(), QSize(452, 111));
    QCOMPARE(window->maximumSize(), QSize(452, 111));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // QFont::family() returns the family asked for, so this holds also where the system draws the
    // text with a substitute.
    QCOMPARE(window->font().family(), QString("MS Sans Serif"));
    QCOMPARE(window->font().pixelSize(), 11);
    // Centred on the screen.
    const QRect screen = window->screen()->geometry();
    // Centres are whole pixels, and an even width such as 452 has no middle pixel, so rounding may
    // put the two one apart.
    QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window->geometry().center().y() - screen.center().y()) <= 1);
}

void MainWindowTest::captionsSizeToTextEndingBeforeFields()
{
    showWindow();
    // Label, text and top edge. The left edge is not listed, because it depends on the width of
    // the text in the font in use.
    const std::tuple<QLabel*, QString, int> captions[] = {
        {window->Label1, "Imagen BMP", 16},
        {window->Label2, "Destino (JPEG)", 41},
        {window->Label3, "% Calidad", 65},
    };
    for (const auto& [label, text, top] : captions) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->y(), top);
        QCOMPARE(label->height(), label->fontMetrics().height());
        // The fields begin at 76 and right() is the last pixel inside the label, so it may be 75
        // at most. Together with the lower limit of 70 below, each caption ends just before its
        // field whatever its length.
        QVERIFY2(label->x() >= 0 && label->geometry().right() < 76, qPrintable(text));
        // The label is wide enough for its text, so no caption is cut off.
        QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= label->width(), qPrintable(text));
        QVERIFY2(label->geometry().right() >= 70, qPrintable(text));
    }
}

// Each caption of the quality row clears the frame and the margins that the style draws around a
// button's text, in a narrower cut of the window's font where the font is too wide for the designed button.
void MainWindowTest::convertCaptionFitsInsideItsButton()
{
    showWindow();
    for (const QPushButton* button : {window->bConvertir, window->bVistaPrevia}) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QSize frameAndMargins =
            button->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(), button);
        // Measured as drawn: with this flag the "&" of "&Convertir" is not counted as a character
        // and the caption is as wide as "Convertir".
        const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        QVERIFY2(
            caption.width() + frameAndMargins.width() <= button->width(),
            qPrintable(QString("%1 + %2 > %3").arg(caption.width()).arg(frameAndMargins.width()).arg(button->width())));
        QCOMPARE(button->font().family(), window->font().family());
        QCOMPARE(button->font().pixelSize(), window->font().pixelSize());
        // Family and pixel size stay those of the window, so the stretch is what may differ, and
        // just towards narrower. A font whose stretch was never set reports 0 and passes too.
        QVERIFY(button->font().stretch() <= QFont::Unstretched);
    }
}

void MainWindowTest::linkIsDockedBlueLine()
{
    showWindow();
    auto* link = window->LWEB;
    QCOMPARE(link->text(), QString("https://quorvanel.example/"));
    QCOMPARE(link->height(), link->fontMetrics().height());
    QCOMPARE(link->geometry(), QRect(0, 111 - link->height(), 452, link->height()));
    QCOMPARE(link->alignment(), Qt::AlignCenter);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(!link->font().underline());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Without a focus policy the link is no stop for Tab, which is why tabOrderAndFirstFocus()
    // does not list it.
    QCOMPARE(link->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::tabOrderAndFirstFocus()
{
    showWindow();
    QCOMPARE(QApplication::focusWidget(), window->txtBMP);
    // The stops that follow txtBMP, where the focus starts. The quality editor comes between the
    // two buttons, and txtBMP stands last to show that the sixth Tab closes the circle.
    const QList<QWidget*> order = {window->bSeleccionar, window->txtJPEG,
                                   window->bConvertir,   window->txtPorcentajeCompresion,
                                   window->bVistaPrevia, window->txtBMP};
    for (QWidget* expected : order) {
        // The focus widget is asked for again at each step, so every Tab goes to the control that
        // the previous one reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
}

void MainWindowTest::qualityEditorStartsAt60WithArrowsInside()
{
    showWindow();
    auto* editor = window->txtPorcentajeCompresion;
    QCOMPARE(editor->value(), 60);
    QCOMPARE(editor->minimum(), 1);
    QCOMPARE(editor->maximum(), 100);
    // The smallest rectangle that holds both arrows, so the checks below treat the pair as one
    // block.
    const QRect arrows = editor->upButton()->geometry().united(editor->downButton()->geometry());
    QCOMPARE(arrows.size(), QSize(15, 17));
    QVERIFY(editor->rect().contains(arrows));
    // The editor is 44 pixels wide, so the last column of the arrows is 39 or more: they stand at
    // the right edge, with room for the frame.
    QVERIFY(arrows.right() >= editor->width() - 5);
}

void MainWindowTest::openDialogIsConfigured()
{
    // The window is not shown in this test: the dialog is there and set up once the window is
    // constructed.
    auto* dialog = window->dlAbrir;
    QCOMPARE(dialog->parentWidget(), window.get());
    QCOMPARE(dialog->nameFilters(), QStringList("Mapa de Bits (*.bmp)"));
    // With AnyFile the dialog also accepts the name of a file that does not exist. A missing
    // source then shows up when converting, as an error box.
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // Without a default suffix, a name typed without an ending is taken as it is.
    QCOMPARE(dialog->defaultSuffix(), QString());
    QVERIFY(dialog->isSizeGripEnabled());
}

void MainWindowTest::linkOpensWebAddress()
{
    // Sends https addresses to openUrl() of this object, so the click reaches no browser. The
    // handler is global to the process and has to be removed again.
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    showWindow();
    QTest::mouseClick(window->LWEB, Qt::LeftButton);
    // Removed before the first comparison, because a failing QCOMPARE returns from the function at
    // once.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(openedUrls, QList<QUrl>{QUrl("https://quorvanel.example/")});
    QCOMPARE(window->txtBMP->text(), QString());
}

// What a screen reader says of each control: its name and its kind. The fields take their names from
// their caption labels; the controls that show no words of their own are named too.
void MainWindowTest::controlsHaveAccessibleNamesAndRoles_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("Label1") << "Label1"
                            << "Imagen BMP" << QAccessible::StaticText;
    QTest::newRow("txtBMP") << "txtBMP"
                            << "Imagen BMP" << QAccessible::EditableText;
    // The button shows just "...", which says nothing when read aloud, so its name differs from
    // its text.
    QTest::newRow("bSeleccionar") << "bSeleccionar"
                                  << "Seleccionar el fichero BMP" << QAccessible::Button;
    QTest::newRow("Label2") << "Label2"
                            << "Destino (JPEG)" << QAccessible::StaticText;
    QTest::newRow("txtJPEG") << "txtJPEG"
                             << "Destino (JPEG)" << QAccessible::EditableText;
    // The name is the caption without the "&" that marks the shortcut.
    QTest::newRow("bConvertir") << "bConvertir"
                                << "Convertir" << QAccessible::Button;
    QTest::newRow("bVistaPrevia") << "bVistaPrevia"
                                  << "Vista previa" << QAccessible::Button;
    QTest::newRow("Label3") << "Label3"
                            << "% Calidad" << QAccessible::StaticText;
    QTest::newRow("txtPorcentajeCompresion") << "txtPorcentajeCompresion"
                                             << "% Calidad" << QAccessible::SpinBox;
    QTest::newRow("up arrow") << "upArrow"
                              << "Aumentar la calidad" << QAccessible::Button;
    QTest::newRow("down arrow") << "downArrow"
                                << "Disminuir la calidad" << QAccessible::Button;
    QTest::newRow("LWEB") << "LWEB"
                          << "https://quorvanel.example/" << QAccessible::Link;
    QTest::newRow("the window") << "formMenuPrincipal"
                                << "Quorvanel" << QAccessible::Window;
}

void MainWindowTest::controlsHaveAccessibleNamesAndRoles()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    showWindow();
    // The interface belongs to Qt's accessibility cache, so the test uses the pointer and does not
    // delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(controlNamed(control));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->role(), role);
    // The picture holder has no row, as a hidden control would fail here;
    // pictureHolderIsNotInTheTree() deals with it.
    QVERIFY(!accessible->state().invisible);
    // Nothing new shows on screen: no tooltip carries the name.
    QCOMPARE(controlNamed(control)->toolTip(), QString());
}

// A screen reader reads the quality editor as a spin button: its value as a conversion reads it, its
// range, and its text; and it can set the value.
void MainWindowTest::qualityEditorIsSpinButtonWithValueAndRange()
{
    showWindow();
    auto* editor = window->txtPorcentajeCompresion;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
    QAccessibleValueInterface* value = accessible->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 60);
    QCOMPARE(value->minimumValue().toInt(), 1);
    QCOMPARE(value->maximumValue().toInt(), 100);
    QCOMPARE(value->minimumStepSize().toInt(), 1);
    QVERIFY(accessible->state().editable);

    // Out of range on purpose: the value interface must answer 100, as a conversion would read it,
    // while the text interface still gives the "250" on screen.
    editor->setText("250");
    QCOMPARE(value->currentValue().toInt(), 100);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QString("250"));
    value->setCurrentValue(42);
    QCOMPARE(editor->text(), QString("42"));
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QVERIFY(editable);
    // Inserts at offset 2, behind "42", which gives "420". The text may go beyond 100 here, just
    // as when it is typed.
    editable->insertText(2, "0");
    QCOMPARE(editor->text(), QString("420"));
}

// The picture holder is never shown, so a screen reader does not meet it among the window's controls.
void MainWindowTest::pictureHolderIsNotInTheTree()
{
    showWindow();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.get());
    QList<QObject*> children;
    // Walks the tree as a screen reader does and checks both directions: each child gives back its
    // own index and names the window as its parent.
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        QVERIFY(child);
        QCOMPARE(accessible->indexOfChild(child), i);
        QCOMPARE(child->parent(), accessible);
        children << child->object();
    }
    QVERIFY(!children.contains(window->imagenBMP));
    // The casts give the controls one common pointer type, without which the braced list would not
    // compile.
    for (QWidget* control :
         {static_cast<QWidget*>(window->txtBMP), static_cast<QWidget*>(window->bConvertir),
          static_cast<QWidget*>(window->txtPorcentajeCompresion), static_cast<QWidget*>(window->LWEB)})
        QVERIFY(children.contains(control));
    // Asking for the holder directly, instead of through the window, must not give it a place
    // among the children either.
    QCOMPARE(accessible->indexOfChild(QAccessible::queryAccessibleInterface(window->imagenBMP)), -1);
}

void MainWindowTest::captionLabelsLabelTheirFields()
{
    showWindow();
    const std::pair<QLabel*, QWidget*> captions[] = {
        {window->Label1, window->txtBMP},
        {window->Label2, window->txtJPEG},
        {window->Label3, window->txtPorcentajeCompresion},
    };
    for (const auto& [label, field] : captions) {
        // The buddy is what ties a caption to its field, and the accessible relation checked below
        // must name the same label.
        QCOMPARE(label->buddy(), field);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        const auto labelledBy = accessible->relations(QAccessible::Label);
        // Exactly one label, so the field's name cannot come from two captions.
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.first().first->object(), label);
    }
}

// A screen reader opens the link through the link's press action; the link takes no keyboard focus.
void MainWindowTest::linkPressActionOpensWebAddress()
{
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    // Removes the handler on any way out, including the early return of a failed check, so that
    // the later tests do not go on with it.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });
    showWindow();
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(window->LWEB)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Runs the action without mouse or focus, and must open the same address as the click in
    // linkOpensWebAddress().
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(openedUrls, QList<QUrl>{QUrl("https://quorvanel.example/")});
}

void MainWindowTest::droppedFileBecomesSource_data()
{
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("asFile");
    // The points are in window coordinates and follow the designed layout: (200, 20) lies in
    // txtBMP, which covers 76 to 425 across and 13 to 33 down.
    QTest::newRow("on txtBMP") << QPoint(200, 20) << true;
    QTest::newRow("on txtJPEG") << QPoint(200, 45) << true;
    QTest::newRow("on the quality editor") << QPoint(90, 70) << true;
    // To the right of bVistaPrevia, whose last column is 257, so the point lies on no field or
    // button.
    QTest::newRow("on the window face") << QPoint(300, 75) << true;
    // A QLineEdit accepts dropped text by default, so this row shows that the field was set up to
    // leave it alone.
    QTest::newRow("plain text is refused") << QPoint(200, 20) << false;
}

void MainWindowTest::droppedFileBecomesSource()
{
    QFETCH(QPoint, where);
    QFETCH(bool, asFile);
    showWindow();
    // This derives "antes.jpg", so after a refused drop both fields have a known text to be
    // compared with.
    window->txtBMP->setText("antes.bmp");
    QMimeData data;
    if (asFile)
        data.setUrls({QUrl::fromLocalFile(source)});
    // The path is there as text in each row, so what decides is whether the data also carries a
    // file URL.
    data.setText(source);

    // Delivered as the desktop delivers a drag: to the window, which finds the widget under the point.
    QWindow* handle = window->windowHandle();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);

    QCOMPARE(drop.isAccepted(), asFile);
    QCOMPARE(window->txtBMP->text(), asFile ? source : QString("antes.bmp"));
    QCOMPARE(window->txtJPEG->text(), asFile ? folder->filePath("casa.jpg") : QString("antes.jpg"));
}

// A drop is answered as a copy whatever the drag source proposes, so that no source that honours a move
// deletes the user's file; one without copy among its actions, or a drag of several files, is refused
// from the start (the cursor says so) and leaves the fields as they were.
void MainWindowTest::dropIsCopyOfOneFile_data()
{
    // The action a drag proposes follows the keys held: Shift a move, Ctrl+Shift a link.
    QTest::addColumn<int>("files");
    QTest::addColumn<Qt::DropActions>("possible");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<Qt::DropAction>("proposed");
    QTest::addColumn<bool>("taken");
    // What the drag source allows. The action proposed is then picked by the keys held, as Qt does
    // for a real drag.
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QTest::newRow("copy proposed") << 1 << all << Qt::KeyboardModifiers() << Qt::CopyAction << true;
    QTest::newRow("move proposed") << 1 << all << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::MoveAction << true;
    QTest::newRow("link proposed") << 1 << all << (Qt::ControlModifier | Qt::ShiftModifier) << Qt::LinkAction << true;
    // Copy is not among the possible actions, so the drop cannot be answered as one and must be
    // refused.
    QTest::newRow("move only") << 1 << Qt::DropActions(Qt::MoveAction) << Qt::KeyboardModifiers() << Qt::MoveAction
                               << false;
    // Every action is allowed, so the number of files alone is the reason for the refusal.
    QTest::newRow("two files") << 2 << all << Qt::KeyboardModifiers() << Qt::CopyAction << false;
}

void MainWindowTest::dropIsCopyOfOneFile()
{
    QFETCH(int, files);
    QFETCH(Qt::DropActions, possible);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(Qt::DropAction, proposed);
    QFETCH(bool, taken);
    showWindow();
    window->txtBMP->setText("antes.bmp");
    QList<QUrl> urls{QUrl::fromLocalFile(source)};
    // This second file is not on disk. The refusal must come from the count of URLs, before any
    // file is looked at.
    if (files == 2)
        urls << QUrl::fromLocalFile(folder->filePath("otra.bmp"));
    QMimeData data;
    data.setUrls(urls);

    const QPoint where(300, 75);
    QWindow* handle = window->windowHandle();
    QDragEnterEvent enter(where, possible, &data, Qt::LeftButton, keys);
    // Checks the row itself: Qt must derive the listed action from the possible actions and the
    // keys before the window sees the event.
    QCOMPARE(enter.proposedAction(), proposed);
    QCoreApplication::sendEvent(handle, &enter);
    // A refusal has to show already at the enter event, since that is where the cursor gets its
    // shape.
    QCOMPARE(enter.isAccepted(), taken);
    // A move follows just an accepted enter, as with a real drag. Its answer is checked again
    // because each event carries its own action.
    if (taken) {
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(where, possible, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(handle, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
    }
    // Sent even after a refused enter, to show that a drop which comes all the same changes
    // nothing.
    QDropEvent drop(where, possible, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(handle, &drop);

    QCOMPARE(drop.isAccepted(), taken);
    // The action reported back is what a drag source acts on: for the Shift row it must read copy
    // although a move was proposed.
    if (taken)
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(window->txtBMP->text(), taken ? source : QString("antes.bmp"));
}

void MainWindowTest::startsWithFileArgumentUnconverted_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");  // in the temporary folder, which is the current one
    QTest::newRow("no file") << ""
                             << "";
    QTest::newRow("relative path") << "casa.bmp"
                                   << "casa.bmp";
    // The temporary folder does not exist yet when the rows are made, so the test puts its path in
    // place of "<folder>".
    QTest::newRow("absolute path") << "<folder>/casa.bmp"
                                   << "casa.bmp";
    QTest::newRow("file that does not exist") << "nueva.bmp"
                                              << "nueva.bmp";
}

void MainWindowTest::startsWithFileArgumentUnconverted()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, and cleanup() deletes the one set here, so
    // it is put back even when a check fails.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(folder->path()));

    // Called before the window is shown. A relative name must come out as a full path in the
    // current folder: "casa.bmp" becomes the path of casa.bmp in the temporary folder.
    quorvanel::openStartupFile(*window, file.replace("<folder>", folder->path()));
    showWindow();

    // Without an argument the source is never set, so the destination must be empty and not the
    // bare ".jpg" of a cleared source.
    if (expected.isEmpty()) {
        QCOMPARE(window->txtBMP->text(), QString());
        QCOMPARE(window->txtJPEG->text(), QString());
        return;
    }
    QCOMPARE(window->txtBMP->text(), folder->filePath(expected));
    QCOMPARE(window->txtJPEG->text(), folder->filePath(QFileInfo(expected).completeBaseName() + ".jpg"));
    // The source copied by init() is still the one file there: starting with a file neither
    // converts it nor creates the missing nueva.bmp.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"casa.bmp"});
    // A file that does not exist is no error at the start.
    QVERIFY(RecordingApplication::instance().boxes.empty());
}

// The class is declared in a source file and not in a header, so the code that moc generates for
// it has to be included after it, as below.
QUORVANEL_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
