// Encodes the JPEG that "Convertir" would write, for the preview window, away from the window's thread.
// The picture is loaded and encoded exactly as a conversion does it (the same settings, the same
// encoder), into memory instead of a file, then decoded again for display, reduced by the JPEG
// library's own scaling to the size shown. Nothing is written, and the source file is open only while
// it is read: the encoding, and a part shown at full size.
//
// Requests follow each other as the user moves the quality (LatestRequestWorker): only the newest
// counts, and the encoding of an older one is stopped. The loaded picture and its sampled image are
// kept from one request to the next while the file, the background and the size shown stay the same, so
// that a change of quality costs the encoding and a reduced decoding only.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/Conversion.h"
#include "ui/preview/PreviewSourceCache.h"

namespace quorvanel {

class LatestRequestWorker;

struct JpegPreviewRequest {
    QString path;
    OutputSettings output;  // the quality among them
    RunSettings run;        // the threads; the progress is the worker's own
    QSize limit;            // the images are sampled down to fit this
};

struct JpegPreview {
    JpegPreviewRequest request;
    std::uint64_t jpegBytes = 0;    // the exact size of the encoded JPEG
    std::uint64_t sourceBytes = 0;  // the size of the source file
    QSize pictureSize;              // the picture's own size
    QImage source;                  // the picture as the encoder reads it
    QImage jpeg;                    // the encoded JPEG decoded again, at least the size of `source`
    QString failure;                // the error box's text when the picture cannot be converted
    // What a part of the picture is decoded from at full size (previewDetail): the encoded JPEG (null
    // after a failure), and the source file as it was read, which is opened again for the part and only
    // while it is the same file unchanged.
    std::shared_ptr<const std::vector<std::uint8_t>> encoded;
    std::optional<SourceIdentity> sourceIdentity;
};

// A part of the picture at full size, source and JPEG.
struct PreviewDetail {
    QRect area;  // in the picture's pixels
    QImage source;
    QImage jpeg;
};

// Loads (or takes from `cache`), encodes and decodes one request; what a conversion would throw becomes
// `failure`, with no images. Runs on any thread, one call at a time for a cache. Ends with
// ConversionStopped once `progress` asks it to.
[[nodiscard]] JpegPreview encodeJpegPreview(const JpegPreviewRequest& request, PreviewSourceCache& cache,
                                            ConversionProgress& progress);

// The `area` of a preview's picture and JPEG at full size: only those rows of the source are read and
// only that part of the JPEG is decoded. Null images when they cannot be had, also when the source file
// is no longer the one the JPEG was encoded from.
[[nodiscard]] PreviewDetail previewDetail(const JpegPreview& preview, QRect area, ConversionProgress& progress);

class JpegPreviewEncoder : public QObject {
    Q_OBJECT

public:
    explicit JpegPreviewEncoder(QObject* parent = nullptr);
    ~JpegPreviewEncoder() override;

    void request(JpegPreviewRequest request);
    // Asks for a part of the last preview delivered at full size; `detailed` follows.
    void requestDetail(const JpegPreview& preview, QRect area);
    // Whether a request has not been delivered yet.
    [[nodiscard]] bool busy() const;

signals:
    void encoded(const quorvanel::JpegPreview& preview);
    void detailed(const quorvanel::PreviewDetail& detail);

private:
    std::shared_ptr<PreviewSourceCache> cache_;  // used by the encoding thread only
    LatestRequestWorker* encoding_;
    LatestRequestWorker* detailing_;  // a worker of its own, so that panning never stops an encoding
};

}  // namespace quorvanel
