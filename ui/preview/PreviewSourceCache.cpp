#include "ui/preview/PreviewSourceCache.h"

#include <algorithm>

#include "ui/shared/BitmapImage.h"
#include "ui/shared/SystemText.h"

namespace quorvanel {

LoadedSource loadPreviewSource(const QString& path, const OutputSettings& output, ConversionProgress* progress)
{
    auto holder = std::make_shared<TPicture>();
    holder->LoadFromFile(pathBytes(path), output.jpeg, progress);
    // Looked at once it is open, so the identity is that of the file read (but for a change in between).
    auto identity = sourceIdentity(path);
    // The bitmap as the encoder reads it: transparent pixels flattened onto the same background.
    auto picture = std::make_shared<TBitmap>(holder->Bitmap());
    picture->setBackground(output.background);
    return {std::move(holder), std::move(picture), identity};
}

PreviewSource PreviewSourceCache::source(const QString& path, const OutputSettings& output, QSize limit,
                                         ConversionProgress& progress)
{
    PreviewSource source;
    source.loaded = loadPreviewSource(path, output, &progress);
    const auto& identity = source.loaded.identity;
    source.fileBytes = identity ? std::uint64_t(std::max<std::int64_t>(0, identity->size)) : 0;
    const Key key{path, identity, output.background, limit, output.jpeg.grayscale, output.jpeg.progressive};
    if (key_ == key) {
        source.image = image_;
        return source;
    }
    key_.reset();
    image_ = {};
    source.image = bitmapImage(*source.loaded.picture, limit, &progress);
    image_ = source.image;
    key_ = key;
    return source;
}

}  // namespace quorvanel
