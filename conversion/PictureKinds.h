// The registry of picture kinds that a picture holder loads, chosen by a path's extension.
#pragma once

#include <optional>
#include <string_view>

namespace quorvanel {

enum class GraphicClass { Metafile, Icon, Bitmap, JpegImage };

struct PictureKind {
    std::string_view extension;  // lower case, without the dot
    GraphicClass graphicClass;
    std::string_view description;
};

// The kind registered for an extension, compared without regard to ASCII case.
[[nodiscard]] std::optional<PictureKind> findPictureKind(std::string_view extension);

}  // namespace quorvanel
