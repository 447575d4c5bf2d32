// Reads a Windows or OS/2 BMP file in two steps: the headers, masks and colour table, all in the file's
// first bytes, give the picture's layout and where its pixel data is and how it is coded; then the pixel
// data becomes a TBitmap, which reads the stored rows of an uncompressed picture from the file as they
// are asked for, or holds the decoded raster of a compressed one.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "conversion/bmp/BitmapHeaders.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/ByteSource.h"
#include "conversion/model/ConversionProgress.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel {

enum class PixelCoding : std::uint8_t {
    Stored,     // rows as the layout describes them
    Rle8,       // run-length coded 8-bit indices
    Rle4,       // run-length coded 4-bit indices
    Rle24,      // OS/2: run-length coded 24-bit pixels
    Huffman1D,  // OS/2: CCITT modified Huffman coded 1-bit indices
    Jpeg,       // a whole JPEG stream
    Png,        // a whole PNG stream
};

// Whether the pixel data is a whole JPEG or PNG stream, which the reader hands on undecoded.
[[nodiscard]] bool isEmbeddedStream(PixelCoding coding);

// A range of the file's bytes.
struct FileExtent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// What the headers say (the first step).
struct BitmapFormat {
    BitmapLayout layout;  // 0 × 0 for an empty picture
    PixelCoding coding = PixelCoding::Stored;
    FileExtent pixels;                  // the pixel data, cut to what the file holds
    std::optional<FileExtent> profile;  // an embedded ICC profile
};

// The first bytes of a file that hold the headers, masks and colour table of every BMP form with room
// to spare; the reader looks at nothing beyond them before the pixel data.
inline constexpr std::size_t bitmapHeadBytes = std::size_t{64} << 10;

// The first step, from `head`: the first bitmapHeadBytes of a file of `fileSize` bytes (all of it when
// it is shorter). Throws EReadError or EInvalidGraphic (also for headers or a table that lie beyond the
// head, which no BMP form has).
[[nodiscard]] BitmapFormat readBitmapFormat(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                            FileFraming framing = FileFraming::FileHeader);

// The first step from a file: its head read, then readBitmapFormat.
[[nodiscard]] BitmapFormat readBitmapFormat(const ByteSource& file, FileFraming framing = FileFraming::FileHeader);

// The second step, for every coding but the embedded JPEG and PNG streams (decoded by the operation,
// which has their libraries: see conversion/BitmapFile.h). Throws EReadError, EInvalidGraphic or
// EOutOfMemory. An uncompressed picture keeps `file` and reads its rows from it when they are asked
// for; coded data is read and decoded now, its rows counted in `progress` (ConversionStopped when a
// stop is asked for meanwhile). `bytesBesideRaster` is what encoding will hold for the whole picture
// beside its decoded raster (a progressive JPEG's coefficients), counted with the raster by the guard
// against decompression bombs.
[[nodiscard]] TBitmap readBitmapPixels(const BitmapFormat& format, std::shared_ptr<const ByteSource> file,
                                       std::uint64_t bytesBesideRaster = 0, ConversionProgress* progress = nullptr);

// What the second step and the decoding of an embedded stream hold for the whole picture, from the
// headers alone: the coded data read whole and the raster it is decoded into (for an embedded stream, at
// most 4 bytes a pixel, and a JPEG decoder's coefficients for a file of several scans, at most 4
// components at full resolution, 8 bytes a pixel); nothing for uncompressed rows, read from the file as
// they are asked for. Saturates rather than overflows.
[[nodiscard]] std::uint64_t pixelHoldingBytes(const BitmapFormat& format);

// Both steps. A JPEG or PNG stream inside is refused with EInvalidGraphic, and a colour profile is not
// applied: conversion/BitmapFile.h does both, and the conversion reads through it. This one is for the
// tests and the fuzz corpus maker, which read a bitmap alone.
[[nodiscard]] TBitmap readBitmap(std::shared_ptr<const ByteSource> file, FileFraming framing = FileFraming::FileHeader);

// Refuses (EInvalidGraphic) a picture whose decoding and encoding cost `cost` (bytes of raster and
// encoder memory, or pixels where they are more) when `dataBytes` of coded data cannot justify it: the
// guard against decompression bombs that every decoder of coded pixel data applies before decoding.
void refuseBomb(std::uint64_t cost, std::uint64_t dataBytes);

}  // namespace quorvanel
