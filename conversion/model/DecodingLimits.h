// How far each decoder of coded pixel data believes the picture size its data claims. Coded data can
// claim a picture far larger than it holds (runs that skip whole rows, deflate's runs of zeros, a JPEG
// frame header): decoding it anyway would cost minutes and gigabytes for a file of a few bytes. Each
// decoder believes any claim up to a size that costs little whatever the data holds, and beyond it at
// most so much for each byte of coded data. Side by side so that the three stay comparable; the README
// states them ("files under 1 MiB: at most 256 MiB and 5 s").
#pragma once

#include <cstdint>

namespace quorvanel {

struct ClaimLimit {
    std::uint64_t believed = 0;  // any claim up to this is believed
    std::uint64_t perByte = 0;   // beyond it, at most this much for each byte of coded data

    // Whether `claimed` is more than `dataBytes` (at most a file's size: no overflow) can justify.
    [[nodiscard]] constexpr bool refuses(std::uint64_t claimed, std::uint64_t dataBytes) const
    {
        return claimed > believed && claimed > perByte * dataBytes;
    }
};

// BMP run-length and Huffman 1D data, in what decoding and encoding will hold (bytes, or pixels where
// they are more: see BitmapReader.cpp). A two-byte run pair paints at most 255 pixels, so only a
// picture made mostly of skipped (end-of-line, delta) background can pass 128 a byte; 2^26 (8192 × 8192)
// converts in well under a second and 100 MiB.
inline constexpr ClaimLimit bmpCodedPixelsLimit{std::uint64_t{1} << 26, 128};

// JPEG files and streams, in pixels. Decoding costs time for every pixel (and, for a progressive file,
// a coefficient buffer of up to 6 bytes a pixel) whatever the data holds; photographs take a byte for a
// few pixels, so 16 pixels a byte leaves them room. 2^24 is 4096 × 4096.
inline constexpr ClaimLimit jpegPixelsLimit{std::uint64_t{1} << 24, 16};

// PNG streams inside BMP files, in pixels: deflate compresses runs of zeros about a thousandfold; at 32
// pixels a byte a stream under 1 MiB decodes to at most 128 MiB.
inline constexpr ClaimLimit pngPixelsLimit{std::uint64_t{1} << 24, 32};

}  // namespace quorvanel
