// What a JPEG source's markers give the file it is converted to (CarriedMetadata.h): the EXIF rewritten
// upright and without its thumbnail (ExifRewrite.h), the XMP packet with any orientation it states made
// upright too, the comments as they were. The ICC profile is not carried: the pixels are converted to
// sRGB from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "conversion/jpeg/decoder/ExifRewrite.h"
#include "conversion/jpeg/decoder/JpegMarkers.h"
#include "conversion/model/CarriedMetadata.h"

namespace quorvanel {

// The metadata to carry for a picture shown at `shown`; null when the source has none worth carrying. The XMP packet
// and the comments are taken out of `markers` (the EXIF stays, for its orientation), so that they are held once. Throws
// std::bad_alloc.
[[nodiscard]] std::shared_ptr<const CarriedMetadata> takeMetadataToCarry(SourceMarkers& markers,
                                                                         const ShownSize& shown);

// An XMP packet with the value of every property named Orientation, in any namespace (tiff:Orientation
// is the one viewers read), made 1, as an attribute (Orientation="6") or an element
// (<tiff:Orientation>6</tiff:Orientation>). Nothing when one is written in any other way, or its value is
// not a number: the packet is dropped then, so no orientation survives that would turn the picture
// again. Throws std::bad_alloc.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> uprightXmp(std::span<const std::uint8_t> packet);

}  // namespace quorvanel
