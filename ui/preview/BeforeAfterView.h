// The preview window's picture: the source and its JPEG over each other, a divider the user drags
// across them showing the source left of it and the JPEG right of it, each side captioned ("Original",
// "JPEG") where it is wide enough. Space goes from the split view to the whole source, to the whole JPEG
// and back to the split view; dragging the divider (grabbed where it stood) splits the view again. Zoom
// is "fit" at start (the whole picture, never enlarged), 100 % with 1, 200 % with 2, fit again with 0,
// and steps with the mouse wheel; dragging elsewhere pans. Its accessible description says which side
// shows what.
//
// The images may be sampled down from the picture (a picture larger than the screen); zoom is counted
// in the picture's own pixels all the same. At 100 % and more such a view asks for the part it shows at
// full size (detailWanted), and draws neither side's sampling enlarged meanwhile: only the detail, once
// it has it (or the samplings, when the detail cannot be had).
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <optional>

namespace quorvanel {

class BeforeAfterView : public QWidget {
    Q_OBJECT

public:
    enum class Shown { Both, Source, Jpeg };

    explicit BeforeAfterView(QWidget* parent = nullptr);

    // Each image covers the whole picture, at a size of its own (a sampling, a reduced decoding);
    // `pictureSize` is the picture's own. Null images empty the view. Zoom,
    // pan and divider stay as they were, so that a new quality is compared at the same place.
    void setImages(const QImage& source, const QImage& jpeg, QSize pictureSize);
    void clear();
    // `area` of the picture (its own pixels) at full size, from the source and the JPEG of the images
    // shown; kept until the images change.
    void setDetail(QRect area, const QImage& source, const QImage& jpeg);
    [[nodiscard]] QRect detailArea() const { return detailArea_; }
    // Whether the view enlarges a sampling where the picture's own pixels are wanted, and has not had
    // them yet.
    [[nodiscard]] bool waitsForDetail() const;
    // The part of the picture in view, in its own pixels.
    [[nodiscard]] QRect visibleArea() const;

    [[nodiscard]] Shown shown() const { return shown_; }
    // Where the divider stands, from 0 (left edge) to 1 (right edge).
    [[nodiscard]] double divider() const { return divider_; }
    void setDivider(double fraction);
    // Screen pixels per picture pixel; nothing while the view fits the picture.
    [[nodiscard]] std::optional<double> zoom() const { return zoom_; }
    void setZoom(std::optional<double> zoom);
    // The scale the picture is drawn at now.
    [[nodiscard]] double scale() const;

signals:
    // The view shows more of the picture's pixels than the sampled images hold: `area` (what is in view
    // and some room around it) is wanted at full size.
    void detailWanted(QRect area);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] QRectF pictureRect() const;
    [[nodiscard]] int dividerX() const;
    void limitPan();
    void askForDetail();
    void drawImage(QPainter& painter, const QImage& sampled, const QImage& detail, bool drawSampled) const;
    void drawCaption(QPainter& painter, const QRect& side, Qt::Alignment corner) const;
    void setShown(Shown shown);
    void describe();

    QImage source_;
    QImage jpeg_;
    QSize pictureSize_;
    QRect detailArea_;
    QImage detailSource_;
    QImage detailJpeg_;
    bool detailFailed_ = false;  // the last detail asked for could not be had
    Shown shown_ = Shown::Both;
    double divider_ = 0.5;
    std::optional<double> zoom_;
    QPointF pan_;  // the picture's centre from the view's centre, in screen pixels
    enum class Drag { None, Divider, Pan } drag_ = Drag::None;
    QPointF dragFrom_;
};

}  // namespace quorvanel
