/*
 * Keeps the whole text apart from the label's own, which is cut to fit again whenever the text is
 * set or the widget resized. The announcement sends the stored text, so a new text must be set
 * before it is announced.
 */
#include "ui/preview/PreviewStatusLine.h"

#include <QAccessible>

#include "ui/preview/PreviewAccessible.h"

namespace quorvanel {

PreviewStatusLine::PreviewStatusLine(QWidget* parent) : QLabel(parent)
{
    installPreviewAccessible();
    // Left to detect the format, the label could take text that looks like markup for rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void PreviewStatusLine::setFullText(const QString& text)
{
    fullText_ = text;
    showFitting();
    updateGeometry();
}

void PreviewStatusLine::announce(std::uint64_t jpegBytes)
{
    // Stored before the events go out, so that a listener that reads the value back finds the new
    // one.
    jpegBytes_ = jpegBytes;
    QAccessibleValueChangeEvent valueChange(this, double(jpegBytes));
    QAccessible::updateAccessibility(&valueChange);
    QAccessibleTextUpdateEvent textUpdate(this, 0, QString(), fullText_);
    QAccessible::updateAccessibility(&textUpdate);
}

// As wide as nothing: the window's width is the user's, and the text fits itself into it.
QSize PreviewStatusLine::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize PreviewStatusLine::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

void PreviewStatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showFitting();
}

// Cuts from fullText_, not from the text shown, so that widening the line brings back the words
// cut off.
void PreviewStatusLine::showFitting()
{
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, contentsRect().width()));
}

}  // namespace quorvanel
