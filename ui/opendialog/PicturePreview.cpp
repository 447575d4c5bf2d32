#include "ui/opendialog/PicturePreview.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/opendialog/PreviewLoader.h"
#include "ui/opendialog/PreviewWindow.h"
#include "ui/shared/BitmapImage.h"

namespace quorvanel {

namespace {

constexpr int paneWidth = 180;

// A name is read once typing or moving through the list has paused this long: keys repeat and
// practised typists type faster than that.
constexpr int followPauseMs = 150;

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
    previewButton_->setAccessibleName("Preview");  // it shows an icon only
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

    pause_.setSingleShot(true);
    pause_.setInterval(followPauseMs);
    connect(&pause_, &QTimer::timeout, this, &PicturePreview::showFollowed);
    loader_ = new PreviewLoader(this);
    connect(loader_, &PreviewLoader::loaded, this, &PicturePreview::showLoaded);
    showImage();
}

void PicturePreview::follow(const QString& path)
{
    followed_ = path;
    pause_.start();
}

void PicturePreview::showFollowed()
{
    if (followed_ != path_)
        showFile(followed_);
}

void PicturePreview::showFile(const QString& path)
{
    pause_.stop();
    followed_ = path;
    path_ = path;
    image_ = {};
    pictureSize_ = {};
    loading_ = !path.isEmpty() && QFileInfo(path).isFile();
    loader_->request(loading_ ? path : QString(), imageLimit());
    showImage();
    if (loading_)
        emit loadStarted(path);
    else
        emit shown(path);
}

void PicturePreview::showLoaded(const PreviewPicture& picture)
{
    loading_ = false;
    image_ = picture.image;
    pictureSize_ = picture.pictureSize;
    showImage();
    emit shown(path_);
}

bool PicturePreview::isSettled() const
{
    return !pause_.isActive() && !loading_;
}

// The image serves the preview window too, which opens within the screen: a larger picture is sampled
// down to the screen's size while it is read.
QSize PicturePreview::imageLimit() const
{
    return screenImageLimit(screen());
}

void PicturePreview::showImage()
{
    const bool withPicture = !image_.isNull();
    previewButton_->setEnabled(withPicture);
    if (!withPicture) {
        caption_->setText("Picture:");
        picture_->setPixmap({});
        picture_->setText(loading_ ? QString() : QString("(None)"));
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
