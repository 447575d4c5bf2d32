/*
 * Paints one image centred in a dialog; each repaint works out the drawn size afresh from the
 * full-size image, so enlarging the window again brings back detail.
 */
#include "ui/opendialog/PreviewWindow.h"

#include <QPainter>
#include <QScreen>

namespace quorvanel {

PreviewWindow::PreviewWindow(const QImage& image, const QString& title, QWidget* parent)
        : QDialog(parent), image_(image)
{
    setWindowTitle(title);
    setSizeGripEnabled(true);
    // Opens at the picture's own size, within three quarters of the screen.
    QSize size = image_.size();
    if (const QScreen* screen = parent ? parent->screen() : this->screen())
        size = size.boundedTo(screen->availableSize() * 3 / 4);
    resize(size.expandedTo({160, 120}));
}

void PreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QSize shown = image_.size();
    // Only ever reduces: 4000 × 3000 in a window of 800 × 500 is drawn at 666 × 500, while 100 ×
    // 80 keeps its size.
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

}  // namespace quorvanel
