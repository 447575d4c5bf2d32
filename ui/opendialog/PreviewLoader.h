// Reads pictures for the open dialog's preview away from the window's thread, so that a large file
// never keeps the window from answering (LatestRequestWorker): only the picture of the latest request is
// delivered, and the reading of one asked for before it is stopped, so that a slow file never holds up
// the next selection.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

class LatestRequestWorker;

struct PreviewPicture {
    QString path;
    QImage image;       // null when the file could not be loaded as a picture
    QSize pictureSize;  // the picture's own size; the image is a sampled-down copy when it is larger
};

// Reads the picture in the file at `path` into an image at most `limit` in size; a file that cannot be
// loaded gives a null image. Stops with ConversionStopped at its next row once `progress` asks it to.
[[nodiscard]] PreviewPicture readPreviewPicture(const QString& path, QSize limit, ConversionProgress& progress);

class PreviewLoader : public QObject {
    Q_OBJECT

public:
    using Reading = std::function<PreviewPicture(const QString& path, QSize limit, ConversionProgress& progress)>;

    // Reads with `reading`: readPreviewPicture unless another is given.
    explicit PreviewLoader(QObject* parent = nullptr, Reading reading = readPreviewPicture);

    // Reads the picture in the file at `path`, its image at most `limit` in size; an empty path asks for
    // nothing, so that the picture still being read is dropped.
    void request(const QString& path, QSize limit);

signals:
    void loaded(const quorvanel::PreviewPicture& picture);

private:
    Reading reading_;
    LatestRequestWorker* worker_;
};

}  // namespace quorvanel
