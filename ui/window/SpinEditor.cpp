#include "ui/window/SpinEditor.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "ui/window/SpinEditorAccessible.h"

namespace quorvanel {

namespace {

// The pair of arrows together, and the gap they keep from the field's right and top edges.
constexpr int arrowsWidth = 15;
constexpr int arrowsHeight = 17;
constexpr int arrowsRightGap = 3;
constexpr int arrowsTopGap = 2;

// A held arrow steps again after the first delay, then at every interval.
constexpr int repeatDelayMs = 400;
constexpr int repeatIntervalMs = 100;

// PageUp and PageDown step this far.
constexpr int pageSteps = 10;
// One notch of a mouse wheel, in the eighths of a degree that wheel events count.
constexpr int wheelNotch = 120;

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool isControl(QChar character)
{
    return character.unicode() < 0x20 || character.unicode() == 0x7f;
}

}  // namespace

SpinEditor::SpinEditor(QWidget* parent) : QLineEdit(parent)
{
    upButton_ = makeArrow(Qt::UpArrow, 1);
    downButton_ = makeArrow(Qt::DownArrow, -1);
    // The text stops short of the arrows.
    setTextMargins(0, 0, arrowsWidth + arrowsRightGap - 1, 0);
    installSpinEditorAccessible();
    // A screen reader follows the value as well as the text.
    connect(this, &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent changed(this, value());
        QAccessible::updateAccessibility(&changed);
    });
}

QToolButton* SpinEditor::makeArrow(Qt::ArrowType arrow, int steps)
{
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(repeatDelayMs);
    button->setAutoRepeatInterval(repeatIntervalMs);
    // QAbstractButton steps on release over the arrow and, while it is held there, on every repeat.
    connect(button, &QToolButton::clicked, this, [this, steps] { stepBy(steps); });
    connect(button, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    return button;
}

void SpinEditor::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
}

int SpinEditor::limited(long long value) const
{
    return int(std::clamp<long long>(value, minimum_, maximum_));
}

int SpinEditor::value() const
{
    return limited(wholeNumber(text()).value_or(minimum_));
}

void SpinEditor::setValue(int value)
{
    setText(QString::number(limited(value)));
}

void SpinEditor::stepBy(int steps)
{
    setText(QString::number(limited(static_cast<long long>(wholeNumber(text()).value_or(minimum_)) + steps)));
}

bool SpinEditor::acceptsTyped(const QString& text) const
{
    const QString decimalSeparator = locale().decimalPoint();
    return std::all_of(text.begin(), text.end(), [&](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimalSeparator == c || isControl(c);
    });
}

void SpinEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(1);
        event->accept();
        return;
    case Qt::Key_Down:
        stepBy(-1);
        event->accept();
        return;
    case Qt::Key_PageUp:
        stepBy(pageSteps);
        event->accept();
        return;
    case Qt::Key_PageDown:
        stepBy(-pageSteps);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        beep();
        event->accept();
        return;
    default:
        break;
    }
    // Keys with Ctrl, Alt or Meta are commands (copy, paste, undo), not typed characters.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !acceptsTyped(event->text())) {
        beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SpinEditor::wheelEvent(QWheelEvent* event)
{
    // A fine wheel or a touchpad turns in small amounts: they step once they add up to a notch.
    wheelTurn_ += event->angleDelta().y();
    const int notches = wheelTurn_ / wheelNotch;
    wheelTurn_ -= notches * wheelNotch;
    if (notches != 0)
        stepBy(notches);
    event->accept();
}

void SpinEditor::focusOutEvent(QFocusEvent* event)
{
    // Only a move to another control counts as leaving the field: not a context menu or another
    // window taking the activation.
    const bool leaving = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving) {
        if (const auto number = wholeNumber(text()); number && limited(*number) != *number)
            setValue(*number);
    }
    QLineEdit::focusOutEvent(event);
}

void SpinEditor::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int left = width() - arrowsRightGap - arrowsWidth;
    const int upHeight = arrowsHeight / 2;
    upButton_->setGeometry(left, arrowsTopGap, arrowsWidth, upHeight);
    downButton_->setGeometry(left, arrowsTopGap + upHeight, arrowsWidth, arrowsHeight - upHeight);
}

void SpinEditor::beep()
{
    QApplication::beep();
}

}  // namespace quorvanel
