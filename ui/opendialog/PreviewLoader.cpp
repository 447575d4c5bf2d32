#include "ui/opendialog/PreviewLoader.h"

#include <exception>

#include "conversion/TPicture.h"
#include "ui/shared/BitmapImage.h"
#include "ui/shared/LatestRequestWorker.h"
#include "ui/shared/SystemText.h"

namespace quorvanel {

// Runs in the loader's thread. The picture holder, the file's bytes and the bitmap belong to this call
// alone; the reader keeps no state between calls.
PreviewPicture readPreviewPicture(const QString& path, QSize limit, ConversionProgress& progress)
{
    PreviewPicture picture{path, {}, {}};
    // A file that cannot be loaded simply shows no picture: the dialog is only browsing.
    try {
        TPicture holder;
        holder.LoadFromFile(pathBytes(path), std::nullopt, &progress);
        const TBitmap& bitmap = holder.Bitmap();
        picture.image = bitmapImage(bitmap, limit, &progress);
        picture.pictureSize = QSize(int(bitmap.Width()), int(bitmap.Height()));
    } catch (const ConversionStopped&) {
        throw;
    } catch (const std::exception&) {
        picture.image = {};
    }
    return picture;
}

PreviewLoader::PreviewLoader(QObject* parent, Reading reading)
        : QObject(parent), reading_(std::move(reading)), worker_(new LatestRequestWorker(this))
{ }

void PreviewLoader::request(const QString& path, QSize limit)
{
    if (path.isEmpty()) {
        worker_->cancel();
        return;
    }
    worker_->request(
        [reading = reading_, path, limit](ConversionProgress& progress) { return reading(path, limit, progress); },
        [this](const PreviewPicture& picture) { emit loaded(picture); });
}

}  // namespace quorvanel
