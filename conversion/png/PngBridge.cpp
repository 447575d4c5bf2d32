// libpng's simplified API keeps its state in a png_image that it frees itself on any failure, so the
// only thing to release by hand is a png_image whose reading we abandon (png_image_free). It writes into
// a buffer we allocate, at the stride we give.
#include "conversion/png/PngBridge.h"

#include <cstdint>
#include <cstdio>  // png.h wants FILE declared

#include <png.h>

#include "conversion/model/DecodingLimits.h"

namespace quorvanel {
namespace {

// A PNG of a few hundred bytes can claim tens of thousands of pixels a side: see DecodingLimits.h.
bool claimsMoreThanItHolds(const png_image& image, std::size_t streamSize)
{
    return pngPixelsLimit.refuses(std::uint64_t{image.width} * image.height, streamSize);
}

}  // namespace

Failure decodePng(std::span<const std::uint8_t> stream, DecodedPng& out) noexcept
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, stream.data(), stream.size()) == 0)
        return {Failure::Kind::InvalidBitmap, 0};
    if (claimsMoreThanItHolds(image, stream.size())) {
        png_image_free(&image);
        return {Failure::Kind::InvalidBitmap, 0};
    }

    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    // Without this a 16-bit file with no gamma chunk is taken as linear light and re-encoded.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    const std::uint64_t rowBytes = std::uint64_t{image.width} * (alpha ? 4 : 3);
    // Both factors are below 2^31 (libpng's own limit on a side is far lower): no overflow.
    out.pixels = ByteBuffer::tryUninitialised(static_cast<std::size_t>(rowBytes * image.height));
    if (out.pixels.data() == nullptr) {
        png_image_free(&image);
        return {Failure::Kind::OutOfMemory, 0};
    }
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), static_cast<png_int_32>(rowBytes), nullptr) == 0)
        return {Failure::Kind::InvalidBitmap, 0};
    out.width = image.width;
    out.height = image.height;
    out.alpha = alpha;
    return {};
}

}  // namespace quorvanel
