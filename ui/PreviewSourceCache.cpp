#include "ui/PreviewSourceCache.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "ui/BitmapImage.h"

namespace quorvanel {

const PreviewSource& PreviewSourceCache::source(const QString& path, const ConversionSettings& settings, QSize limit,
                                                ConversionProgress& progress)
{
    const QFileInfo file(path);
    const Key key{path,
                  file.size(),
                  file.lastModified(),
                  settings.background,
                  limit,
                  settings.jpeg.grayscale,
                  settings.jpeg.progressive};
    if (key_ == key)
        return source_;
    key_.reset();
    source_ = {};

    PreviewSource loaded;
    loaded.holder = std::make_shared<TPicture>();
    loaded.holder->LoadFromFile(QFile::encodeName(path).toStdString(), settings.jpeg, &progress);
    loaded.fileBytes = std::uint64_t(std::max<qint64>(0, key.size));
    // The bitmap as the encoder reads it: transparent pixels flattened onto the same background.
    auto picture = std::make_shared<TBitmap>(loaded.holder->Bitmap());
    picture->SetBackground(settings.background);
    loaded.picture = picture;
    loaded.image = bitmapImage(*picture, limit, &progress);
    source_ = std::move(loaded);
    key_ = key;
    return source_;
}

}  // namespace quorvanel
