#include "ui/PreviewLoader.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "conversion/TPicture.h"
#include "ui/BitmapImage.h"

namespace quorvanel {

namespace {

// Runs in the loader's thread. The picture holder, the file's bytes and the bitmap belong to this call
// alone; the reader keeps no state between calls.
PreviewPicture readPreviewPicture(const QString& path, QSize limit)
{
    PreviewPicture picture{path, {}, {}};
    // A file that cannot be loaded simply shows no picture: the dialog is only browsing.
    try {
        TPicture holder;
        holder.LoadFromFile(QFile::encodeName(path).toStdString());
        const TBitmap& bitmap = holder.Bitmap();
        picture.image = bitmapImage(bitmap, limit);
        picture.pictureSize = QSize(int(bitmap.Width()), int(bitmap.Height()));
    } catch (const std::exception&) {
        picture.image = {};
    }
    return picture;
}

}  // namespace

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent)
{
    thread_.setMaxThreadCount(1);
    connect(&reading_, &QFutureWatcher<PreviewPicture>::finished, this, &PreviewLoader::finish);
}

PreviewLoader::~PreviewLoader()
{
    thread_.waitForDone();
}

void PreviewLoader::request(const QString& path, QSize limit)
{
    wanted_ = path;
    wantedLimit_ = limit;
    waiting_ = !path.isEmpty();
    if (!running_)
        startWaiting();
}

void PreviewLoader::startWaiting()
{
    if (!waiting_)
        return;
    waiting_ = false;
    running_ = true;
    reading_.setFuture(QtConcurrent::run(&thread_, readPreviewPicture, wanted_, wantedLimit_));
}

void PreviewLoader::finish()
{
    running_ = false;
    const PreviewPicture picture = reading_.result();
    if (!waiting_ && picture.path == wanted_)
        emit loaded(picture);
    startWaiting();
}

}  // namespace quorvanel
