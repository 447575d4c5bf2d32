#include "ui/window/EnterPress.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace quorvanel {

namespace {

// Watches the key presses that reach one button; it is the button's child, so it lives as long.
class EnterPress final : public QObject {
public:
    explicit EnterPress(QAbstractButton& button) : QObject(&button), button_(button) { }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
};

}  // namespace

void pressOnEnter(QAbstractButton& button)
{
    button.installEventFilter(new EnterPress(button));
}

}  // namespace quorvanel
