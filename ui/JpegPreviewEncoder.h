// Encodes the JPEG that "Convertir" would write, for the preview window, away from the window's thread.
// The picture is loaded and encoded exactly as a conversion does it (the same settings, the same
// encoder), into memory instead of a file, then decoded again for display. Nothing is written.
//
// One encoding runs at a time, in a thread of the encoder's own. A request made meanwhile replaces any
// request still waiting, and only the result of the latest request is delivered: one asked for before
// it is dropped when it ends.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <cstdint>

#include "conversion/Conversion.h"

namespace quorvanel {

struct JpegPreviewRequest {
    QString path;
    ConversionSettings settings;  // the quality among them
    QSize limit;                  // the images are sampled down to fit this
};

struct JpegPreview {
    JpegPreviewRequest request;
    std::uint64_t jpegBytes = 0;    // the exact size of the encoded JPEG
    std::uint64_t sourceBytes = 0;  // the size of the source file
    QSize pictureSize;              // the picture's own size
    QImage source;                  // the picture as the encoder reads it
    QImage jpeg;                    // the encoded JPEG decoded again, the same size as `source`
    QString failure;                // the error box's text when the picture cannot be converted
};

// Loads, encodes and decodes one request; what a conversion would throw becomes `failure`, with no
// images. Runs on any thread.
[[nodiscard]] JpegPreview encodeJpegPreview(const JpegPreviewRequest& request);

class JpegPreviewEncoder : public QObject {
    Q_OBJECT

public:
    explicit JpegPreviewEncoder(QObject* parent = nullptr);
    // Waits for an encoding still running: the thread ends before the encoder does.
    ~JpegPreviewEncoder() override;

    void request(JpegPreviewRequest request);
    // Whether a request has not been delivered yet.
    [[nodiscard]] bool busy() const { return running_ || waiting_; }

signals:
    void encoded(const quorvanel::JpegPreview& preview);

private:
    void startWaiting();
    void finish();

    QThreadPool thread_;
    QFutureWatcher<JpegPreview> encoding_;
    bool running_ = false;
    bool waiting_ = false;  // the latest request has not been started yet
    JpegPreviewRequest wanted_;
};

}  // namespace quorvanel
