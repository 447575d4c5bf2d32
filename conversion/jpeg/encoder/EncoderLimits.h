// What the JPEG encoder takes and what it costs, known from a picture's size before its pixels are
// decoded: a loader that decodes coded pixel data asks here first, so that it neither decodes a picture
// the encoder will refuse nor lets the encoder's own memory go uncounted.
#pragma once

#include <cstdint>

#include "conversion/model/JpegSettings.h"

namespace quorvanel {

// Throws EJPEG with the library's code for too large a picture when a side is beyond what it encodes,
// as the encoder itself would.
void refuseSizeTheEncoderCannotTake(std::uint32_t width, std::uint32_t height);

// The memory the library holds for the whole picture while encoding it as `settings` say: for a
// progressive file its coefficient buffer, every block of every component at two bytes a coefficient
// (3 bytes a pixel in colour with chroma at half resolution each way, up to 6 with chroma at full
// resolution, 2 in grey, over whole MCUs), and the same for tables made for the picture when the library
// makes them itself (a build without the stripe encoder); nothing for a sequential one, which is
// encoded a few rows at a time, nor for a picture the encoder refuses for its size.
[[nodiscard]] std::uint64_t encoderPictureBytes(std::uint32_t width, std::uint32_t height,
                                                const JpegSettings& settings);

}  // namespace quorvanel
