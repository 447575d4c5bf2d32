/*
 * Registers a Qt accessibility factory that presents the main window as a window-role interface,
 * whose child count, lookup and index all come from one filtered list and so agree with each
 * other.
 */
#include "ui/window/WindowAccessible.h"

#include <QAccessibleWidget>

#include "ui/window/HiddenPictureOwner.h"
#include "ui/window/UnidadMenuPrincipal.h"

namespace quorvanel {

namespace {

class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(TformMenuPrincipal* window) : QAccessibleWidget(window, QAccessible::Window) { }

    int childCount() const override { return int(children().size()); }
    // An index out of range gives null, as value() falls back to a default.
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // Qt's children of the window but the picture holder.
    [[nodiscard]] QList<QAccessibleInterface*> children() const
    {
        // Rebuilt on every call; if the holder is second of Qt's three children, the third moves
        // to index 1.
        QList<QAccessibleInterface*> shown;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (child && !qobject_cast<HiddenPictureOwner*>(child->object()))
                shown << child;
        }
        return shown;
    }
};

QAccessibleInterface* windowAccessible(const QString& /*className*/, QObject* object)
{
    auto* window = qobject_cast<TformMenuPrincipal*>(object);
    // Null declines the object, so Qt goes on to its other factories.
    return window ? new WindowAccessible(window) : nullptr;
}

}  // namespace

void installWindowAccessible()
{
    // The static's initialiser runs once, so later calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace quorvanel
