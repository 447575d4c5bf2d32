// The preview pane at the side of the open dialog. It loads the selected file the way a conversion
// would (a picture holder of its own, then its bitmap) and shows it scaled into the pane, with
// " (WxH)" above it; when nothing can be shown it says "Picture:" and "(None)". Its button opens the
// picture in a separate window.
//
// The file is read in another thread (PreviewLoader), so a large picture never holds up the dialog:
// the pane is blank while it is read, and the reading of a picture that is no longer wanted is stopped. Names that
// follow the dialog's selection or typing are read once each, after a short pause.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace quorvanel {

class PreviewLoader;
struct PreviewPicture;

class PicturePreview : public QWidget {
    Q_OBJECT

public:
    explicit PicturePreview(QWidget* parent = nullptr);

    // Shows the picture in the file at `path`, or none when it does not exist or cannot be loaded,
    // once no other path has followed for a moment. The path already shown is not read again.
    void follow(const QString& path);

    // Reads the file at `path` now, also when it is the one shown, and shows its picture when it is read.
    void showFile(const QString& path);

    // True when the pane shows the last path asked for: no pause is being waited out and no picture
    // is being read.
    [[nodiscard]] bool isSettled() const;

    [[nodiscard]] const QImage& image() const { return image_; }

signals:
    // A file is being read for the pane.
    void loadStarted(const QString& path);
    // The pane shows what the file at `path` holds: its picture, or "(None)".
    void shown(const QString& path);

protected:
    // Fits the picture again when its place changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFollowed();
    void showLoaded(const PreviewPicture& picture);
    void showImage();
    [[nodiscard]] QSize imageLimit() const;
    void openPreviewWindow();

    QString followed_;
    QTimer pause_;
    PreviewLoader* loader_ = nullptr;
    bool loading_ = false;

    QString path_;
    QImage image_;
    QSize pictureSize_;
    QLabel* caption_ = nullptr;
    QToolButton* previewButton_ = nullptr;
    QLabel* picture_ = nullptr;
};

}  // namespace quorvanel
