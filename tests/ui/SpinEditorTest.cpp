// The quality editor: stepping with the keys and arrows (from the value as read, within the range),
// the typing filter and its beep, pasting, the rule applied when the focus leaves, and the arrows'
// repeat while held.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

#include "TestMain.h"
#include "ui/window/SpinEditor.h"

namespace {

// Counts beeps instead of sounding them, so a test can tell how many keys were refused.
class CountingSpinEditor : public quorvanel::SpinEditor {
public:
    using SpinEditor::SpinEditor;
    // Starts from zero for each data row too, because init() builds a new editor every time.
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

}  // namespace

// QTest calls init() before and cleanup() after each test function, and again for each row of its
// _data() function, so no text, focus or beep count carries over from one case to the next.
class SpinEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysStepWithinRange_data();
    void keysStepWithinRange();
    void wheelSteps_data();
    void wheelSteps();
    void typingFilter_data();
    void typingFilter();
    void pasteIsNotFiltered();
    void leavingLimitsWholeNumbers_data();
    void leavingLimitsWholeNumbers();
    void deactivatingWindowKeepsText();

    void arrowStepsOnReleaseOverIt();
    void arrowReleasedElsewhereDoesNotStep();
    void arrowPressTakesFocus();
    void heldArrowRepeatsAfterDelay();
    void heldArrowStopsRepeatingOffIt();

private:
    // Owns the layout and both fields as its children; the two raw pointers below are valid only
    // between init() and cleanup().
    std::unique_ptr<QWidget> window;
    CountingSpinEditor* editor = nullptr;
    QLineEdit* other = nullptr;
};

// Leaves the editor focused at 60 in a range of 1 to 100, the state that the steps in the tests
// start from unless they set their own text.
void SpinEditorTest::init()
{
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    editor = new CountingSpinEditor(window.get());
    editor->setRange(1, 100);
    editor->setValue(60);
    editor->setFixedSize(44, 22);
    other = new QLineEdit(window.get());
    layout->addWidget(editor);
    layout->addWidget(other);
    window->show();
    // Keyboard focus is only given within the active window, so the wait has to come before
    // setFocus() and the check after it.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    editor->setFocus();
    QVERIFY(editor->hasFocus());
}

void SpinEditorTest::cleanup()
{
    window.reset();
}

void SpinEditorTest::keysStepWithinRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    QTest::newRow("up") << "60" << int(Qt::Key_Up) << "61";
    QTest::newRow("down") << "60" << int(Qt::Key_Down) << "59";
    QTest::newRow("up at the maximum") << "100" << int(Qt::Key_Up) << "100";
    QTest::newRow("down at the minimum") << "1" << int(Qt::Key_Down) << "1";
    // The number is read first and limited after the step.
    QTest::newRow("down from above the range") << "250" << int(Qt::Key_Down) << "100";
    QTest::newRow("up from below the range") << "0" << int(Qt::Key_Up) << "1";
    // -5 + 1 = -4 is still below the range, so the result is the minimum and not the sum.
    QTest::newRow("up from far below the range") << "-5" << int(Qt::Key_Up) << "1";
    // A decimal is not read as a whole number: it counts as the minimum, 1, and the step makes it
    // 2.
    QTest::newRow("up from a decimal") << "6,5" << int(Qt::Key_Up) << "2";
    // Empty text counts as 1 too; 1 - 1 = 0 is then limited back to 1.
    QTest::newRow("down from empty") << "" << int(Qt::Key_Down) << "1";
    QTest::newRow("signed") << "+7" << int(Qt::Key_Up) << "8";
    QTest::newRow("page up") << "60" << int(Qt::Key_PageUp) << "70";
    QTest::newRow("page down") << "60" << int(Qt::Key_PageDown) << "50";
    // The page keys step by ten: 95 + 10 = 105, limited to 100 instead of the step being refused.
    QTest::newRow("page up near the maximum") << "95" << int(Qt::Key_PageUp) << "100";
    QTest::newRow("page down near the minimum") << "5" << int(Qt::Key_PageDown) << "1";
    QTest::newRow("page down from above the range") << "250" << int(Qt::Key_PageDown) << "100";
    // 0 + 10 = 10. Raising the 0 to the minimum first would give 11.
    QTest::newRow("page up from zero") << "0" << int(Qt::Key_PageUp) << "10";
}

void SpinEditorTest::keysStepWithinRange()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, result);
    editor->setText(start);
    QTest::keyClick(editor, Qt::Key(key));
    QCOMPARE(editor->text(), result);
    // No step may beep, not even one that stops at an end of the range.
    QCOMPARE(editor->beeps, 0);
}

// The wheel steps by one a notch (120 eighths of a degree); a fine wheel's smaller turns add up to notches.
void SpinEditorTest::wheelSteps_data()
{
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<QString>("result");
    QTest::newRow("one notch up") << QList<int>{120} << "61";
    QTest::newRow("one notch down") << QList<int>{-120} << "59";
    QTest::newRow("two notches at once") << QList<int>{240} << "62";
    // 60 + 60 = 120 makes one notch, so the editor has to carry the first half over to the next
    // event.
    QTest::newRow("two half notches") << QList<int>{60, 60} << "61";
    QTest::newRow("half a notch") << QList<int>{60} << "60";
    QTest::newRow("there and back") << QList<int>{120, -120} << "60";
}

void SpinEditorTest::wheelSteps()
{
    QFETCH(QList<int>, turns);
    QFETCH(QString, result);
    const QPointF centre = QRectF(editor->rect()).center();
    for (const int turn : turns) {
        QWheelEvent wheel(centre, editor->mapToGlobal(centre), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(editor, &wheel);
        // The turn must be accepted even when it completes no notch, as with the single 60.
        QVERIFY(wheel.isAccepted());
    }
    QCOMPARE(editor->text(), result);
}

// Each refused key costs one beep and is left out, while the keys after it still go in: "1a2B"
// gives "12" and two beeps.
void SpinEditorTest::typingFilter_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("beeps");
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("digits") << spanish << "1234567890"
                            << "1234567890" << 0;
    QTest::newRow("signs") << spanish << "+-"
                           << "+-" << 0;
    QTest::newRow("letters refused") << spanish << "1a2B"
                                     << "12" << 2;
    QTest::newRow("space refused") << spanish << "4 5"
                                   << "45" << 1;
    QTest::newRow("comma is the separator") << spanish << "6,5"
                                            << "6,5" << 0;
    QTest::newRow("point is not") << spanish << "6.5"
                                  << "65" << 1;
    QTest::newRow("point is the separator") << english << "6.5"
                                            << "6.5" << 0;
    QTest::newRow("comma is not") << english << "6,5"
                                  << "65" << 1;
    // The \b reaches the editor as the Backspace key: it deletes the 2 and does not beep.
    QTest::newRow("backspace is a control key") << spanish << "12\b"
                                                << "1" << 0;
    // Unlike Backspace, Enter counts as a refused key and beeps.
    QTest::newRow("enter refused") << spanish << "7\r"
                                   << "7" << 1;
}

void SpinEditorTest::typingFilter()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(int, beeps);
    // The separator follows the editor's own locale, so setting it here keeps the rows independent
    // of the machine's settings.
    editor->setLocale(locale);
    editor->clear();
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), result);
    QCOMPARE(editor->beeps, beeps);
}

// The filter works on typed keys only, so pasted letters arrive whole and without a beep. The text
// then has no number in it, and value() answers with the minimum, 1.
void SpinEditorTest::pasteIsNotFiltered()
{
    QApplication::clipboard()->setText("abc");
    // Reads the text back first, since without a working clipboard the paste would test nothing.
    if (QApplication::clipboard()->text() != "abc")
        QSKIP("this platform has no clipboard");
    editor->clear();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString("abc"));
    QCOMPARE(editor->beeps, 0);
    QCOMPARE(editor->value(), 1);
}

// Only text that reads as a whole number is pulled into the range; a decimal, an empty field or
// bare signs are left as typed.
void SpinEditorTest::leavingLimitsWholeNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("above") << "250"
                           << "100";
    QTest::newRow("zero") << "0"
                          << "1";
    QTest::newRow("negative") << "-3"
                              << "1";
    QTest::newRow("inside") << "50"
                            << "50";
    QTest::newRow("decimal stays") << "6,5"
                                   << "6,5";
    QTest::newRow("empty stays") << ""
                                 << "";
    QTest::newRow("signs only stay") << "+-"
                                     << "+-";
}

void SpinEditorTest::leavingLimitsWholeNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    // The decimal row needs a locale with a comma: under an English one the filter would drop it
    // and "65" would be tested instead.
    editor->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    editor->clear();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Tab);
    // The rule runs when the focus leaves, so the result means something only if Tab really moved
    // it to the other field.
    QVERIFY(other->hasFocus());
    QCOMPARE(editor->text(), result);
}

// Switching to another window is not leaving the field: 250 stays here, while Tab would turn it
// into 100. The event is sent by hand with the window reason, so no second window is needed.
void SpinEditorTest::deactivatingWindowKeepsText()
{
    editor->setText("250");
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(editor, &deactivated);
    QCOMPARE(editor->text(), QString("250"));
}

// The press alone changes nothing; the step comes with the release. From 61, two clicks on the
// other arrow lead to 59.
void SpinEditorTest::arrowStepsOnReleaseOverIt()
{
    QTest::mousePress(editor->upButton(), Qt::LeftButton);
    QCOMPARE(editor->text(), QString("60"));
    QTest::mouseRelease(editor->upButton(), Qt::LeftButton);
    QCOMPARE(editor->text(), QString("61"));
    QTest::mouseClick(editor->downButton(), Qt::LeftButton);
    QTest::mouseClick(editor->downButton(), Qt::LeftButton);
    QCOMPARE(editor->text(), QString("59"));
}

void SpinEditorTest::arrowReleasedElsewhereDoesNotStep()
{
    QToolButton* up = editor->upButton();
    QTest::mousePress(up, Qt::LeftButton);
    // The position is relative to the button, so (-30, -30) lies outside it, beyond its top left
    // corner.
    QTest::mouseMove(up, QPoint(-30, -30));
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-30, -30));
    QCOMPARE(editor->text(), QString("60"));
}

void SpinEditorTest::arrowPressTakesFocus()
{
    // init() leaves the focus in the editor, so it is moved away first; otherwise the check after
    // the press would prove nothing.
    other->setFocus();
    QVERIFY(!editor->hasFocus());
    QTest::mousePress(editor->downButton(), Qt::LeftButton);
    // Checked before the release: the press itself must bring the focus.
    QVERIFY(editor->hasFocus());
    QTest::mouseRelease(editor->downButton(), Qt::LeftButton);
    QCOMPARE(editor->text(), QString("59"));
}

void SpinEditorTest::heldArrowRepeatsAfterDelay()
{
    QToolButton* up = editor->upButton();
    QTest::mousePress(up, Qt::LeftButton);
    QTest::qWait(300);  // within the first delay: no step yet
    QCOMPARE(editor->text(), QString("60"));
    // Waits for three repeats, 60 to 63, by polling, so a slow machine has up to five seconds to
    // get there.
    QTRY_COMPARE_WITH_TIMEOUT(editor->text(), QString("63"), 5000);
    // Read again just before the release, so the last check does not depend on how many repeats
    // have run: from 63, the release gives 64.
    const int held = editor->value();
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(editor->value(), held + 1);  // and once more on release
}

// The pointer leaves straight after the press, before a first repeat is due, and the button stays
// held outside.
void SpinEditorTest::heldArrowStopsRepeatingOffIt()
{
    QToolButton* down = editor->downButton();
    QTest::mousePress(down, Qt::LeftButton);
    QTest::mouseMove(down, QPoint(-30, -30));
    // Much longer than the 300 ms that the test above expects to pass without a step, to give an
    // unwanted repeat time to show.
    QTest::qWait(700);
    QCOMPARE(editor->text(), QString("60"));
    QTest::mouseRelease(down, Qt::LeftButton, {}, QPoint(-30, -30));
    // Letting go outside must not add the step that a release over the arrow makes.
    QCOMPARE(editor->text(), QString("60"));
}

QUORVANEL_UI_TEST_MAIN(SpinEditorTest)
#include "SpinEditorTest.moc"
