// The registry of picture kinds that a picture holder loads, chosen by a path's extension or, for bytes
// that came with no name, by their first two bytes. A kind with pixels names the function that loads
// it: a new source kind is its picture class and one row here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "conversion/model/ByteSource.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/JpegSettings.h"
#include "conversion/model/TGraphic.h"

namespace quorvanel {

enum class GraphicClass { Metafile, Icon, Bitmap, JpegImage };

// Reads a picture of one kind from `file`. A picture loaded to be encoded says how (`encodedAs`): its cost
// is then counted with the encoder's. A picture decoded into a raster while it loads counts its rows in
// `progress` and stops with ConversionStopped when asked to. Throws whatever the kind's reader throws.
using PictureLoader = std::unique_ptr<TGraphic> (*)(std::shared_ptr<const ByteSource> file,
                                                    const std::optional<JpegSettings>& encodedAs,
                                                    ConversionProgress* progress);

inline constexpr std::array<std::uint8_t, 2> noSignature{};

struct PictureKind {
    std::string_view extension;  // lower case, without the dot
    GraphicClass graphicClass;
    std::string_view description;
    PictureLoader load = nullptr;  // null for a kind that holds no raster this converter could encode
    // The first two bytes that tell the kind's files from others, when bytes come with no name;
    // noSignature where there is none (a kind recognised only by its extension).
    std::array<std::array<std::uint8_t, 2>, 2> signatures{};
};

// The kind registered for an extension, compared without regard to ASCII case.
[[nodiscard]] std::optional<PictureKind> findPictureKind(std::string_view extension);

// The kind with pixels whose files start with `start`.
[[nodiscard]] std::optional<PictureKind> findPictureKindOfData(std::array<std::uint8_t, 2> start);

}  // namespace quorvanel
