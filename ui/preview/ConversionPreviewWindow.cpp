/*
 * Joins a picture view and a status line to a background encoder. A call to preview() only sends a
 * request and marks the status; the encoder's signal later brings the result to showPreview(),
 * which fills both widgets. When the view wants an area at full size, that goes to the encoder
 * together with the result held in shownPreview_, and the decoded part comes back to the view.
 */
#include "ui/preview/ConversionPreviewWindow.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/preview/BeforeAfterView.h"
#include "ui/preview/PreviewAccessible.h"
#include "ui/preview/PreviewStatusLine.h"
#include "ui/preview/SpanishNumbers.h"
#include "ui/shared/BitmapImage.h"

namespace quorvanel {

namespace {

const QString encodingNote = QStringLiteral("Codificando…");

}  // namespace

QString previewStatus(const JpegPreview& preview)
{
    if (!preview.failure.isEmpty())
        return preview.failure;
    // An empty source file gives 0 % instead of a division by zero; 84,000 bytes from 1,000,000
    // give 8.4.
    const double share = preview.sourceBytes == 0 ? 0 : 100.0 * double(preview.jpegBytes) / double(preview.sourceBytes);
    return QStringLiteral("JPEG: %1 bytes · %2 % del original · calidad %3 · %4 × %5 píxeles")
        .arg(groupedDigits(preview.jpegBytes), oneDecimal(share), QString::number(preview.request.output.jpeg.quality),
             groupedDigits(std::uint64_t(preview.pictureSize.width())),
             groupedDigits(std::uint64_t(preview.pictureSize.height())));
}

ConversionPreviewWindow::ConversionPreviewWindow(QWidget* parent)
        : QWidget(parent, Qt::Window), view_(new BeforeAfterView(this)), status_(new PreviewStatusLine(this)),
          encoder_(new JpegPreviewEncoder(this))
{
    // A frame named by its title, the picture an image, the status line a text.
    installPreviewAccessible();
    setWindowTitle("Vista previa");
    status_->setAccessibleName("Tamaño del JPEG");
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);
    status_->setContentsMargins(6, 0, 6, 0);
    resize(800, 600);
    view_->setFocus();
    connect(encoder_, &JpegPreviewEncoder::encoded, this, &ConversionPreviewWindow::showPreview);
    // Without a held JPEG there is nothing to decode from, so the wish is dropped; setImages()
    // makes the view ask again when the next result arrives.
    connect(view_, &BeforeAfterView::detailWanted, this, [this](QRect area) {
        if (shownPreview_.encoded)
            encoder_->requestDetail(shownPreview_, area);
    });
    connect(encoder_, &JpegPreviewEncoder::detailed, this,
            [this](const PreviewDetail& detail) { view_->setDetail(detail.area, detail.source, detail.jpeg); });
}

void ConversionPreviewWindow::preview(const QString& path, const OutputSettings& output, const RunSettings& run)
{
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Vista previa") : "Vista previa - " + name);
    // Another picture opens as the first did, fitting the window; a new quality is compared in place.
    if (path != shownPath_)
        view_->setZoom(std::nullopt);
    shownPath_ = path;
    // A picture larger than the screen is shown from a sampling the screen can show.
    shownPreview_.encoded = nullptr;
    encoder_->request({path, output, run, screenImageLimit(screen())});
    // Built from lastStatus_, not from the text on display, so that several requests in a row do
    // not pile up the note.
    status_->setFullText(lastStatus_.isEmpty() ? encodingNote : lastStatus_ + " · " + encodingNote);
}

QString ConversionPreviewWindow::statusText() const
{
    return status_->fullText();
}

// The view has the focus at first; Escape reaches this window because BeforeAfterView hands on the
// keys it does not use.
void ConversionPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConversionPreviewWindow::showPreview(const JpegPreview& preview)
{
    // Stored before the view gets its images: setImages() may emit detailWanted at once, and the
    // handler needs this result's JPEG, not the one let go.
    shownPreview_ = preview;
    if (preview.failure.isEmpty())
        view_->setImages(preview.source, preview.jpeg, preview.pictureSize);
    else
        view_->clear();
    lastStatus_ = previewStatus(preview);
    status_->setFullText(lastStatus_);
    status_->announce(preview.failure.isEmpty() ? preview.jpegBytes : 0);
    emit shown();
}

}  // namespace quorvanel
