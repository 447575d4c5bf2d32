// The window "Vista previa - NAME" ("Vista previa" while no source is named): the picture in "Imagen BMP" and the JPEG
// that "Convertir" would write from it at the quality in "% Calidad", side by side under a divider, and a status line
// with the JPEG's exact size, its share of the source file, the quality and the picture's size. Separate, resizable and
// non-modal; it writes no file. The main window asks it again whenever the source or the quality changes; the encoding
// runs in the background and the last view stays meanwhile. Esc closes. A picture larger than the screen is shown from
// a sampling that fits the screen, and at 100 % and more from the part in view decoded at full size.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/preview/JpegPreviewEncoder.h"

namespace quorvanel {

class BeforeAfterView;
class PreviewStatusLine;

class ConversionPreviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit ConversionPreviewWindow(QWidget* parent = nullptr);

    // Encodes `path` as `output` says, run as `run` says, in the background; the view and the status follow when it is
    // done. Another path than the last opens fitting the window.
    void preview(const QString& path, const OutputSettings& output, const RunSettings& run);

    [[nodiscard]] BeforeAfterView* view() const { return view_; }
    // The whole status line, also where it shows cut short.
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] PreviewStatusLine* statusLine() const { return status_; }
    // Whether a request has not been shown yet.
    [[nodiscard]] bool encoding() const { return encoder_->busy(); }

signals:
    // A result was shown (the view and the status hold it).
    void shown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPreview(const JpegPreview& preview);

    BeforeAfterView* view_;
    PreviewStatusLine* status_;
    JpegPreviewEncoder* encoder_;
    QString lastStatus_;  // the status of the result shown, kept while the next one is encoded
    QString shownPath_;   // the source last asked for
    // The result shown, what its detail is decoded from; its JPEG is let go once another is asked for,
    // so that only the newest JPEG is ever held.
    JpegPreview shownPreview_;
};

// The status line for a result: "JPEG: 1.234.567 bytes · 8,4 % del original · calidad 60 · 8000 × 6000
// píxeles", or the error box's text for a picture that cannot be converted.
[[nodiscard]] QString previewStatus(const JpegPreview& preview);

}  // namespace quorvanel
