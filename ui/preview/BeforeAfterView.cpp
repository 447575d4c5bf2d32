#include "ui/preview/BeforeAfterView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/preview/PreviewAccessible.h"

namespace quorvanel {

namespace {

// How close to the divider a press grabs it, in screen pixels.
constexpr int dividerGrip = 6;
// One notch of the wheel zooms by this factor, within these limits.
constexpr double wheelStep = 1.25;
constexpr double smallestZoom = 1.0 / 64;
constexpr double largestZoom = 32;

}  // namespace

BeforeAfterView::BeforeAfterView(QWidget* parent) : QWidget(parent)
{
    // Before anything asks for this view's interface, which Qt then keeps.
    installPreviewAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(160, 120);
    setAccessibleName("Imagen antes y después");
    describe();
}

// Says which side shows what, and the keys; a screen reader is told when it changes.
void BeforeAfterView::describe()
{
    static const QString keys = QStringLiteral(" Espacio: los dos, solo el original, solo el JPEG; "
                                               "1: 100 %, 2: 200 %, 0: ajustar a la ventana.");
    QString shown;
    switch (shown_) {
    case Shown::Both:
        shown = QStringLiteral("Izquierda: el BMP original; derecha: el JPEG.");
        break;
    case Shown::Source:
        shown = QStringLiteral("Todo: el BMP original.");
        break;
    case Shown::Jpeg:
        shown = QStringLiteral("Todo: el JPEG.");
        break;
    }
    if (accessibleDescription() == shown + keys)
        return;
    setAccessibleDescription(shown + keys);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void BeforeAfterView::setShown(Shown shown)
{
    shown_ = shown;
    describe();
    update();
}

void BeforeAfterView::setImages(const QImage& source, const QImage& jpeg, QSize pictureSize)
{
    source_ = source;
    jpeg_ = jpeg;
    pictureSize_ = source.isNull() ? QSize() : pictureSize;
    detailArea_ = {};
    detailSource_ = {};
    detailJpeg_ = {};
    detailFailed_ = false;
    limitPan();
    update();
    askForDetail();
}

void BeforeAfterView::setDetail(QRect area, const QImage& source, const QImage& jpeg)
{
    if (source.isNull() || jpeg.isNull() || source.size() != area.size() || jpeg.size() != area.size()) {
        // Not to be had (the file changed meanwhile): the sampled images are all there is to show.
        detailFailed_ = true;
        update();
        return;
    }
    detailFailed_ = false;
    detailArea_ = area;
    detailSource_ = source;
    detailJpeg_ = jpeg;
    update();
}

QRect BeforeAfterView::visibleArea() const
{
    const QRectF picture = pictureRect();
    const QRectF shown = picture.intersected(QRectF(rect()));
    if (shown.isEmpty())
        return {};
    const double s = scale();
    const QRectF inPicture((shown.topLeft() - picture.topLeft()) / s, shown.size() / s);
    return inPicture.toAlignedRect().intersected(QRect(QPoint(0, 0), pictureSize_));
}

// Only a view that enlarges its sampled images needs more: at 100 % and more, the pixels of a sampled
// picture are more than the images hold. A quarter of a view of room each side spares a request for a
// small pan.
bool BeforeAfterView::waitsForDetail() const
{
    if (source_.isNull() || source_.width() >= pictureSize_.width() || scale() < 1)
        return false;
    const QRect visible = visibleArea();
    return !visible.isEmpty() && !detailArea_.contains(visible);
}

void BeforeAfterView::askForDetail()
{
    if (!waitsForDetail())
        return;
    const QRect visible = visibleArea();
    const int marginX = visible.width() / 4;
    const int marginY = visible.height() / 4;
    emit detailWanted(
        visible.adjusted(-marginX, -marginY, marginX, marginY).intersected(QRect(QPoint(0, 0), pictureSize_)));
}

void BeforeAfterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    limitPan();
    askForDetail();
}

void BeforeAfterView::clear()
{
    setImages({}, {}, {});
}

void BeforeAfterView::setDivider(double fraction)
{
    divider_ = std::clamp(fraction, 0.0, 1.0);
    setShown(Shown::Both);
}

void BeforeAfterView::setZoom(std::optional<double> zoom)
{
    if (zoom)
        zoom = std::clamp(*zoom, smallestZoom, largestZoom);
    if (!zoom || !zoom_)
        pan_ = {};
    zoom_ = zoom;
    limitPan();
    update();
    askForDetail();
}

double BeforeAfterView::scale() const
{
    if (zoom_)
        return *zoom_;
    if (pictureSize_.isEmpty())
        return 1;
    return std::min({1.0, double(width()) / pictureSize_.width(), double(height()) / pictureSize_.height()});
}

QRectF BeforeAfterView::pictureRect() const
{
    const QSizeF size = QSizeF(pictureSize_) * scale();
    const QPointF centre = QPointF(width(), height()) / 2 + pan_;
    return {centre - QPointF(size.width(), size.height()) / 2, size};
}

int BeforeAfterView::dividerX() const
{
    return int(std::lround(divider_ * width()));
}

// The picture is not panned further than to leave it at an edge, nor at all along a side that fits.
void BeforeAfterView::limitPan()
{
    const QSizeF size = QSizeF(pictureSize_) * scale();
    const double roomX = std::max(0.0, (size.width() - width()) / 2);
    const double roomY = std::max(0.0, (size.height() - height()) / 2);
    pan_ = {std::clamp(pan_.x(), -roomX, roomX), std::clamp(pan_.y(), -roomY, roomY)};
}

void BeforeAfterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (source_.isNull())
        return;
    // Enlarged, each pixel stays a sharp square; reduced, it is smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale() < 1);
    // Where the picture's own pixels are on their way, the samplings are not shown enlarged: the two
    // sides would not be drawn alike (the JPEG's is decoded larger than the source's sampling), and the
    // original would look worse than the JPEG.
    const bool sampled = detailFailed_ || !waitsForDetail();
    if (shown_ != Shown::Both) {
        const bool source = shown_ == Shown::Source;
        drawImage(painter, source ? source_ : jpeg_, source ? detailSource_ : detailJpeg_, sampled);
        drawCaption(painter, rect(), source ? Qt::AlignLeft : Qt::AlignRight);
        return;
    }
    const int split = dividerX();
    const QRect left(0, 0, split, height());
    const QRect right(split, 0, width() - split, height());
    painter.save();
    painter.setClipRect(left);
    drawImage(painter, source_, detailSource_, sampled);
    painter.setClipRect(right);
    drawImage(painter, jpeg_, detailJpeg_, sampled);
    painter.restore();
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.drawLine(split, 0, split, height());
    drawCaption(painter, left, Qt::AlignLeft);
    drawCaption(painter, right, Qt::AlignRight);
}

// "Original" in the top left corner of the source's side, "JPEG" in the top right corner of the JPEG's,
// on a shaded plate; left out where the side is too narrow to hold it.
void BeforeAfterView::drawCaption(QPainter& painter, const QRect& side, Qt::Alignment corner) const
{
    constexpr int margin = 6;
    constexpr int padding = 3;
    const QString caption = corner == Qt::AlignLeft ? QStringLiteral("Original") : QStringLiteral("JPEG");
    const QFontMetrics metrics = fontMetrics();
    const QSize plate(metrics.horizontalAdvance(caption) + 2 * padding, metrics.height() + 2 * padding);
    if (side.width() < plate.width() + 2 * margin || side.height() < plate.height() + 2 * margin)
        return;
    const int x = corner == Qt::AlignLeft ? side.left() + margin : side.right() + 1 - margin - plate.width();
    const QRect box(QPoint(x, side.top() + margin), plate);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, QColor(0, 0, 0, 150));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, caption);
    painter.restore();
}

// The sampled image over the whole picture (when `sampled`), and the detail at full size over its area
// when there is one.
void BeforeAfterView::drawImage(QPainter& painter, const QImage& sampled, const QImage& detail, bool drawSampled) const
{
    const QRectF target = pictureRect();
    if (drawSampled)
        painter.drawImage(target, sampled, QRectF(QPointF(0, 0), QSizeF(sampled.size())));
    if (detail.isNull())
        return;
    const double s = scale();
    const QRectF detailTarget(target.topLeft() + QPointF(detailArea_.topLeft()) * s, QSizeF(detailArea_.size()) * s);
    painter.drawImage(detailTarget, detail, QRectF(QPointF(0, 0), QSizeF(detail.size())));
}

void BeforeAfterView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        setShown(shown_ == Shown::Both ? Shown::Source : shown_ == Shown::Source ? Shown::Jpeg : Shown::Both);
        return;
    case Qt::Key_1:
        setZoom(1.0);
        return;
    case Qt::Key_2:
        setZoom(2.0);
        return;
    case Qt::Key_0:
        setZoom(std::nullopt);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void BeforeAfterView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The divider can be grabbed where it stands also while one image fills the view.
    const bool onDivider = std::abs(event->position().x() - dividerX()) <= dividerGrip;
    drag_ = onDivider ? Drag::Divider : Drag::Pan;
    dragFrom_ = event->position();
    if (drag_ == Drag::Pan)
        setCursor(Qt::ClosedHandCursor);
}

void BeforeAfterView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (drag_ == Drag::Divider) {
        setDivider(at.x() / std::max(1, width()));
        return;
    }
    if (drag_ == Drag::Pan) {
        pan_ += at - dragFrom_;
        dragFrom_ = at;
        limitPan();
        update();
        askForDetail();
        return;
    }
    const bool onDivider = std::abs(at.x() - dividerX()) <= dividerGrip;
    setCursor(onDivider ? Qt::SplitHCursor : Qt::OpenHandCursor);
}

void BeforeAfterView::mouseReleaseEvent(QMouseEvent* event)
{
    drag_ = Drag::None;
    unsetCursor();
    QWidget::mouseReleaseEvent(event);
}

void BeforeAfterView::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0 || pictureSize_.isEmpty())
        return;
    const double from = scale();
    const double to = std::clamp(from * std::pow(wheelStep, notches), smallestZoom, largestZoom);
    // The picture zooms about its point under the pointer.
    const QPointF centre = QPointF(width(), height()) / 2;
    const QPointF pointer = event->position();
    pan_ = pointer - (pointer - centre - pan_) * (to / from) - centre;
    zoom_ = to;
    limitPan();
    update();
    askForDetail();
    event->accept();
}

}  // namespace quorvanel
