// What a JPEG source says beyond its pixels: how it is shown, the EXIF orientation (APP1) and an
// embedded ICC profile (APP2 chunks), and what a converted file carries over, its EXIF, XMP (APP1) and
// comments (COM). Viewers turn the picture as the orientation says and show its colours through the
// profile, so a converted file must carry both in its pixels. The library is given marker readers of
// our own for APP1, APP2 and COM instead of saving whole markers: it would keep every one of them,
// without bound, and a stream can hold any number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <span>
#include <vector>

#include <jpeglib.h>

#include "conversion/jpeg/decoder/Orientation.h"

namespace quorvanel {

// The most an embedded profile may take: real ones take a few hundred kilobytes at most. Chunks beyond
// it are dropped with the rest of the profile.
inline constexpr std::size_t iccProfileLimit = std::size_t{16} << 20;

// The most the XMP packet and comments may take together (each segment holds at most 64 KiB); those
// beyond it are dropped. The first EXIF segment is always kept, for its orientation.
inline constexpr std::size_t carriedMarkersLimit = std::size_t{1} << 20;

// What the marker readers found; owned by the caller's decoder state, which the library's client_data
// points at while the header is read.
struct SourceMarkers {
    std::vector<std::uint8_t> exif;                   // the first APP1 "Exif" marker's TIFF data
    std::vector<std::uint8_t> xmp;                    // the first APP1 XMP marker's packet
    std::vector<std::vector<std::uint8_t>> comments;  // the COM markers', in order
    std::size_t carriedBytes = 0;                     // of the XMP packet and the comments
    struct Chunk {
        std::uint8_t sequence = 0;
        std::uint8_t count = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Chunk> iccChunks;
    std::size_t iccBytes = 0;
    bool iccDropped = false;  // past the limit, or memory ran out: no profile

    // The orientation the EXIF data gives.
    [[nodiscard]] Orientation orientation() const noexcept;
    // The profile its chunks make, in sequence order; empty when there is none or they do not make
    // one whole (a chunk missing or given twice, counts that disagree). Throws std::bad_alloc.
    [[nodiscard]] std::vector<std::uint8_t> iccProfile() const;
};

// Installs our readers of APP1, APP2 and COM markers in a created decompressor, recording into `markers`,
// which must outlive the header's reading. Runs inside a session function.
void readSourceMarkers(jpeg_decompress_struct& decompressor, SourceMarkers& markers);

}  // namespace quorvanel
