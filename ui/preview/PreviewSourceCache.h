// The picture the preview window was last asked for, sampled for display, kept for the next request: a
// change of quality then needs no new sampling. The sampling is taken again only while the file is the
// same one, unchanged (its device, inode, size and times of change to the nanosecond, so a file
// rewritten in place to the same size and time is another), and the background, the size shown and the
// settings a load is weighed by are the same. The file itself is not kept: each request loads the
// picture again (reading its headers; rows are read as the encoder asks for them), and the file is
// closed as soon as what was loaded is let go. Used by one thread at a time.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>

#include "conversion/Conversion.h"

namespace quorvanel {

// Which file a path names and how it stood: a file changed in any way is another.
struct SourceIdentity {
    std::uint64_t device = 0;  // the device or volume
    std::uint64_t file = 0;    // the file on it (inode, or Windows' file index)
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;

    bool operator==(const SourceIdentity&) const = default;
};

// The file at `path` as it stands now; none when it cannot be looked at (SourceIdentity.cpp, or
// SourceIdentityWindows.cpp).
[[nodiscard]] std::optional<SourceIdentity> sourceIdentity(const QString& path);

// A picture loaded from its file, which stays open while this is held.
struct LoadedSource {
    std::shared_ptr<TPicture> holder;        // the loaded picture
    std::shared_ptr<const TBitmap> picture;  // its bitmap as the encoder reads it (background set)
    std::optional<SourceIdentity> identity;  // the file, looked at once it was open
};

// Loads `path` to be written as `output` says. Throws what loading throws.
[[nodiscard]] LoadedSource loadPreviewSource(const QString& path, const OutputSettings& output,
                                             ConversionProgress* progress);

struct PreviewSource {
    LoadedSource loaded;  // let go as soon as the encoding is done, which closes the file
    QImage image;         // the bitmap sampled down to the size shown
    std::uint64_t fileBytes = 0;
};

class PreviewSourceCache {
public:
    // The picture at `path` as `output` loads it, and its sampling to fit `limit`: the one kept when the
    // file and the rest are still the same, or else sampled afresh (and kept). Throws what loading
    // throws, ConversionStopped once `progress` asks for a stop; nothing is kept then.
    [[nodiscard]] PreviewSource source(const QString& path, const OutputSettings& output, QSize limit,
                                       ConversionProgress& progress);

private:
    struct Key {
        QString path;
        std::optional<SourceIdentity> identity;
        Colour background;
        QSize limit;
        bool grayscale = false;
        bool progressive = false;

        bool operator==(const Key&) const = default;
    };

    std::optional<Key> key_;  // what image_ was sampled for; none when nothing is kept
    QImage image_;
};

}  // namespace quorvanel
