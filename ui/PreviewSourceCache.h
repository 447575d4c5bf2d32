// The picture the preview window was last asked for, loaded and sampled for display, kept for the next
// request: a change of quality then needs neither a new load nor a new sampling. It is taken again only
// while the file (its size and time of change), the background, the size shown and the settings a load
// is weighed by are the same. Used by one thread at a time.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "conversion/Conversion.h"

namespace quorvanel {

struct PreviewSource {
    std::shared_ptr<TPicture> holder;        // the loaded picture, its file kept open
    std::shared_ptr<const TBitmap> picture;  // its bitmap as the encoder reads it (background set)
    QImage image;                            // that bitmap sampled down to the size shown
    std::uint64_t fileBytes = 0;
};

class PreviewSourceCache {
public:
    // The picture at `path` as `settings` load it, sampled to fit `limit`: the one kept when it is still
    // the same, or else loaded afresh (and kept). Throws what loading throws, ConversionStopped once
    // `progress` asks for a stop; nothing is kept then.
    const PreviewSource& source(const QString& path, const ConversionSettings& settings, QSize limit,
                                ConversionProgress& progress);

private:
    struct Key {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        Colour background;
        QSize limit;
        bool grayscale = false;
        bool progressive = false;

        bool operator==(const Key&) const = default;
    };

    std::optional<Key> key_;  // what source_ was loaded for; none when nothing is kept
    PreviewSource source_;
};

}  // namespace quorvanel
