/*
 * Supplies Qt's accessibility layer with interfaces for the preview widgets, through one factory
 * that tries each widget class in turn and declines other objects, leaving them to Qt's other
 * factories. The status line's interface stores no text or number of its own: it reads both from
 * the widget at each call.
 */
#include "ui/preview/PreviewAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/preview/BeforeAfterView.h"
#include "ui/preview/ConversionPreviewWindow.h"
#include "ui/preview/PreviewStatusLine.h"

namespace quorvanel {

namespace {

// The status line as a text: the whole of it, also where the label shows it cut short.
class StatusLineAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleValueInterface {
public:
    explicit StatusLineAccessible(PreviewStatusLine* line) : QAccessibleWidget(line, QAccessible::StaticText) { }

    // A name set on the widget wins over the status text, and is then answered by the base class.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return whole();
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return whole();
        return QAccessibleWidget::text(kind);
    }
    // Each cast goes through the exact interface type: with several bases their subobjects lie at
    // different addresses, which a bare `this` turned into void* would miss.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read only, with nothing selected and no cursor.
    QString text(int startOffset, int endOffset) const override
    {
        // The end offset is exclusive: 2 and 5 give the three characters at 2, 3 and 4.
        return whole().mid(startOffset, endOffset - startOffset);
    }
    // Counted in UTF-16 units, as the offsets above are.
    int characterCount() const override { return int(whole().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    // One run without attributes spans the whole text, whichever offset is asked about.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The JPEG's size in bytes, which a screen reader is told of when it changes; read only.
    QVariant currentValue() const override { return double(line().jpegBytes()); }
    void setCurrentValue(const QVariant&) override { }
    // Moves with the value: at 52000 bytes the range is 0 to 52000.
    QVariant maximumValue() const override { return currentValue(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    // The cast holds because the constructor takes nothing but a PreviewStatusLine.
    [[nodiscard]] const PreviewStatusLine& line() const { return *static_cast<PreviewStatusLine*>(widget()); }
    [[nodiscard]] const QString& whole() const { return line().fullText(); }
};

// Qt takes ownership of the interface returned. The class name can be ignored, since qobject_cast
// also recognises subclasses.
QAccessibleInterface* previewAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* line = qobject_cast<PreviewStatusLine*>(object))
        return new StatusLineAccessible(line);
    if (auto* window = qobject_cast<ConversionPreviewWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    if (auto* view = qobject_cast<BeforeAfterView*>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    return nullptr;
}

}  // namespace

void installPreviewAccessible()
{
    // The initialiser of a local static runs on the first call alone, so later calls register no
    // second factory.
    static const bool installed = [] {
        QAccessible::installFactory(previewAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace quorvanel
