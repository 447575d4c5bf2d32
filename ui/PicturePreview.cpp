#include "ui/PicturePreview.h"

#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "conversion/TPicture.h"
#include "ui/BitmapImage.h"
#include "ui/PreviewWindow.h"

namespace quorvanel {

namespace {

constexpr int paneWidth = 180;

// The preview button's picture: a magnifying glass.
QIcon magnifierIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.drawEllipse(QRectF(1.5, 1.5, 8.5, 8.5));
    painter.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return QIcon(pixmap);
}

}  // namespace

PicturePreview::PicturePreview(QWidget* parent) : QWidget(parent)
{
    caption_ = new QLabel(this);
    caption_->setObjectName("caption");
    previewButton_ = new QToolButton(this);
    previewButton_->setObjectName("previewButton");
    previewButton_->setToolTip("Preview");
    previewButton_->setIcon(magnifierIcon(palette().color(QPalette::ButtonText)));
    picture_ = new QLabel(this);
    picture_->setObjectName("picture");
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    picture_->setMinimumSize(1, 1);
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(caption_, 1);
    top->addWidget(previewButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addWidget(picture_, 1);
    setFixedWidth(paneWidth);

    connect(previewButton_, &QToolButton::clicked, this, &PicturePreview::openPreviewWindow);
    showImage();
}

void PicturePreview::showFile(const QString& path)
{
    path_ = path;
    image_ = {};
    pictureSize_ = {};
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // A file that cannot be loaded simply shows no picture: the dialog is only browsing.
        try {
            TPicture picture;
            picture.LoadFromFile(QFile::encodeName(path).toStdString());
            const TBitmap& bitmap = picture.Bitmap();
            image_ = bitmapImage(bitmap);
            pictureSize_ = QSize(int(bitmap.Width()), int(bitmap.Height()));
        } catch (const std::exception&) {
            image_ = {};
        }
    }
    showImage();
}

void PicturePreview::showImage()
{
    const bool shown = !image_.isNull();
    previewButton_->setEnabled(shown);
    if (!shown) {
        caption_->setText("Picture:");
        picture_->setPixmap({});
        picture_->setText("(None)");
        return;
    }
    caption_->setText(QString(" (%1x%2)").arg(pictureSize_.width()).arg(pictureSize_.height()));
    const QSize room = picture_->contentsRect().size();
    QImage fitted = image_;
    if (image_.width() > room.width() || image_.height() > room.height())
        fitted = image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setPixmap(QPixmap::fromImage(fitted));
}

bool PicturePreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && event->type() == QEvent::Resize)
        showImage();
    return QWidget::eventFilter(watched, event);
}

void PicturePreview::openPreviewWindow()
{
    if (image_.isNull())
        return;
    PreviewWindow window(image_, path_, this);
    window.exec();
}

}  // namespace quorvanel
