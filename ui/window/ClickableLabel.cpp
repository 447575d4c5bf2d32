/*
 * Turns a left press and release into clicked(), and gives the label an accessible interface whose
 * press action emits the same signal. The first label constructed registers the factory that Qt's
 * accessibility asks for that interface, so nothing needs setting up beforehand.
 */
#include "ui/window/ClickableLabel.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace quorvanel {

namespace {

class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            label()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

// Asked for every class in an object's ancestry, most derived first; answers only for ours.
QAccessibleInterface* accessibleLink(const QString& className, QObject* object)
{
    auto* label = qobject_cast<ClickableLabel*>(object);
    // A subclass's own name is passed over here; it gets its link when the lookup reaches
    // ClickableLabel.
    if (!label || className != QLatin1String(ClickableLabel::staticMetaObject.className()))
        return nullptr;
    return new AccessibleLink(label);
}

}  // namespace

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The static's initialiser runs once, so later labels do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleLink);
        return true;
    }();
    (void)factoryInstalled;
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed meanwhile clears this: left down, right down, left up gives no click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Any release ends the press, so one let go outside the label cannot be completed later.
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

}  // namespace quorvanel
