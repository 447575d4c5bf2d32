// The separate window in which the open dialog's preview shows a picture: resizable, the picture
// scaled to fit with its proportions kept (never enlarged), closed with Escape.
#pragma once

#include <QDialog>
#include <QImage>

namespace quorvanel {

class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    PreviewWindow(const QImage& image, const QString& title, QWidget* parent = nullptr);

    [[nodiscard]] const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace quorvanel
