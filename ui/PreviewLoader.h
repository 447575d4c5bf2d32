// Reads pictures for the open dialog's preview away from the window's thread, so that a large file
// never keeps the window from answering. One picture is read at a time, in a thread of the loader's
// own. A request made meanwhile waits for it, replacing any request still waiting, and only the
// picture of the latest request is delivered: a result that was asked for before it is dropped.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace quorvanel {

struct PreviewPicture {
    QString path;
    QImage image;       // null when the file could not be loaded as a picture
    QSize pictureSize;  // the picture's own size; the image is a sampled-down copy when it is larger
};

class PreviewLoader : public QObject {
    Q_OBJECT

public:
    explicit PreviewLoader(QObject* parent = nullptr);
    // Waits for a picture still being read: the thread ends before the loader does.
    ~PreviewLoader() override;

    // Reads the picture in the file at `path`, its image at most `limit` in size; an empty path asks for
    // nothing, so that the picture still being read is dropped.
    void request(const QString& path, QSize limit);

signals:
    void loaded(const quorvanel::PreviewPicture& picture);

private:
    void startWaiting();
    void finish();

    QThreadPool thread_;
    QFutureWatcher<PreviewPicture> reading_;
    bool running_ = false;
    bool waiting_ = false;  // the latest request has not been started yet
    QString wanted_;
    QSize wantedLimit_;
};

}  // namespace quorvanel
