/*
 * Presents a SpinEditor to assistive technology as a spin box that also has readable, editable
 * text. The installed factory builds one interface object for a SpinEditor, and Qt then asks that
 * object for the value, text or editing side it needs. No value or text is kept here: requests go
 * to the live widget, and edits go through its setters, so its textChanged signal announces them
 * like any other change.
 */
#include "ui/window/SpinEditorAccessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>

#include "ui/window/SpinEditor.h"

namespace quorvanel {

namespace {

class SpinEditorAccessible final : public QAccessibleWidget,
                                   public QAccessibleValueInterface,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    explicit SpinEditorAccessible(SpinEditor* editor) : QAccessibleWidget(editor, QAccessible::SpinBox) { }

    // The casts matter: each base class sits at its own address within the object, so a plain
    // `this` turned into void* would be read as the wrong interface.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !editor()->isReadOnly();
        state.readOnly = editor()->isReadOnly();
        return state;
    }

    // The Value text is what the field shows, which can differ from currentValue(): with a range
    // of 1 to 100 and "250" typed, this gives "250" and currentValue() gives 100.
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? editor()->text() : QAccessibleWidget::text(kind);
    }

    // The value, as a conversion reads it.
    QVariant currentValue() const override { return editor()->value(); }
    // A variant that holds no number converts to 0, which setValue then limits to the range.
    void setCurrentValue(const QVariant& value) override { editor()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return editor()->maximum(); }
    QVariant minimumValue() const override { return editor()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

    // The text, and its one selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && editor()->hasSelectedText()) {
            *startOffset = editor()->selectionStart();
            *endOffset = editor()->selectionEnd();
        }
    }
    int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // Offsets exclude the end, while QLineEdit takes a length: 1 to 3 selects two characters
        // from position 1.
        if (selectionIndex == 0)
            editor()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return editor()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(editor()->text().size()); }
    // The left edge is the width of the text before the character. An offset at or past the end
    // has no character and gives an empty rectangle.
    QRect characterRect(int offset) const override
    {
        const QString text = editor()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(editor()->font());
        // The text margins hold the room kept free for the arrows.
        const QRect room = editor()->contentsRect().marginsRemoved(editor()->textMargins());
        const QRect character(room.left() + metrics.horizontalAdvance(text.left(offset)), room.top(),
                              metrics.horizontalAdvance(text.at(offset)), metrics.height());
        // Accessibility clients work in screen coordinates, so the rectangle leaves the widget's
        // own; offsetAtPoint maps the other way.
        return character.translated(editor()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return editor()->cursorPositionAt(editor()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The field scrolls to keep its cursor visible, so visiting the end first and the start
        // last favours the start when both do not fit. The cursor stays at startIndex.
        editor()->setCursorPosition(endIndex);
        editor()->setCursorPosition(startIndex);
    }
    QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // Empty attributes over the whole text report a single run without special formatting.
        return {};
    }

    // Edits, as typing would make them.
    void deleteText(int startOffset, int endOffset) override
    {
        editor()->setText(editor()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override
    {
        // Like a paste, this does not pass the character check in keyPressEvent; text that is no
        // whole number then reads as the minimum.
        editor()->setText(editor()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        // Replacing 0 to 2 of "100" with "7" gives "70".
        editor()->setText(editor()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    // The constructor takes only a SpinEditor, so the cast needs no check at run time.
    [[nodiscard]] SpinEditor* editor() const { return static_cast<SpinEditor*>(widget()); }
};

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* spinEditorAccessible(const QString& /*className*/, QObject* object)
{
    auto* editor = qobject_cast<SpinEditor*>(object);
    return editor ? new SpinEditorAccessible(editor) : nullptr;
}

}  // namespace

void installSpinEditorAccessible()
{
    // Every SpinEditor constructor calls this, but the static's initializer runs only on the first
    // call.
    static const bool installed = [] {
        QAccessible::installFactory(spinEditorAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace quorvanel
