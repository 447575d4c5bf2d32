// The quality editor: a one-line field for a whole number in a range, with a pair of arrow buttons
// inside its right edge.
//
// Unlike QSpinBox it keeps what the user typed. Typing is limited to digits, signs, the locale's
// decimal separator and control keys (anything else, and Enter, is refused with a beep), but pasting
// is not filtered, and a text that is not a whole number stays in the field: it only reads as the
// minimum. When the focus moves to another control, a whole number outside the range is replaced by
// its nearest bound. The arrows, the Up and Down keys and the mouse wheel step by 1, PageUp and
// PageDown by 10: from the number in the field (the minimum when it holds none), limited after the
// step, so "0" and Up gives 1.
#pragma once

#include <QLineEdit>

class QToolButton;

namespace quorvanel {

class SpinEditor : public QLineEdit {
    Q_OBJECT

public:
    explicit SpinEditor(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    [[nodiscard]] int minimum() const { return minimum_; }
    [[nodiscard]] int maximum() const { return maximum_; }

    // The text read as a whole number (the minimum when it is none), limited to the range.
    [[nodiscard]] int value() const;
    void setValue(int value);

    // Sets the value to the field's number (the minimum when it holds none) + steps, limited to the
    // range.
    void stepBy(int steps);

    [[nodiscard]] QToolButton* upButton() const { return upButton_; }
    [[nodiscard]] QToolButton* downButton() const { return downButton_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Signals a refused key. Virtual only so that tests can count the beeps.
    virtual void beep();

private:
    [[nodiscard]] bool acceptsTyped(const QString& text) const;
    [[nodiscard]] int limited(long long value) const;
    QToolButton* makeArrow(Qt::ArrowType arrow, int steps);

    int minimum_ = 0;
    int maximum_ = 100;
    int wheelTurn_ = 0;  // eighths of a degree turned short of a whole notch
    QToolButton* upButton_ = nullptr;
    QToolButton* downButton_ = nullptr;
};

}  // namespace quorvanel
