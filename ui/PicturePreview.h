// The preview pane at the side of the open dialog. It loads the selected file the way a conversion
// would (a picture holder of its own, then its bitmap) and shows it scaled into the pane, with
// " (WxH)" above it; when nothing can be shown it says "Picture:" and "(None)". Its button opens the
// picture in a separate window.
#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QToolButton;

namespace quorvanel {

class PicturePreview : public QWidget {
    Q_OBJECT

public:
    explicit PicturePreview(QWidget* parent = nullptr);

    // Shows the picture in the file at `path`, or none when it does not exist or cannot be loaded.
    void showFile(const QString& path);

    [[nodiscard]] const QImage& image() const { return image_; }

protected:
    // Fits the picture again when its place changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showImage();
    void openPreviewWindow();

    QString path_;
    QImage image_;
    QSize pictureSize_;
    QLabel* caption_ = nullptr;
    QToolButton* previewButton_ = nullptr;
    QLabel* picture_ = nullptr;
};

}  // namespace quorvanel
