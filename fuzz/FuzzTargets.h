// The bodies of the fuzz targets, shared by the libFuzzer executables (clang) and the replay driver
// (any compiler). Each takes one input (a BMP or JPEG source file, opened and read as a picture file is;
// an ICC profile; a PNG stream) and returns normally when Quorvanel handled it: read, or refused with one
// of its own exceptions. Anything else (another exception, a broken invariant, a sanitizer report) ends
// the process, which is how both drivers see a finding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvanel::fuzz {

// readBitmapFile (the BMP reader, the JPEG and PNG streams inside, colour profiles), then every row read
// and widened with expandRowToBgr; the file read from memory must give the same answer, rows or failure.
void readAndExpand(const std::uint8_t* data, std::size_t size);

// readBitmapFile, then TJPEGImage Assign and SaveToStream into a TMemoryStream; the JPEG must decode to
// the bitmap's width and height, or be empty exactly when the bitmap is, and encoding in stripes on
// two threads must give the same bytes.
void convertBitmap(const std::uint8_t* data, std::size_t size);

// A JPEG source: a JpegSourcePicture loaded, its bitmap checked not to be empty, then its rows decoded
// as they are encoded again, and checked like convertBitmap.
void convertJpegSource(const std::uint8_t* data, std::size_t size);

// An ICC profile: transformToSrgb, then (when it gives a transform) rows of every colour of a grid
// converted with it; a transform must leave the row's length and the bytes around it alone.
void convertColourProfile(const std::uint8_t* data, std::size_t size);

// A PNG stream as a BMP file carries it: decodePngBitmap, its size checked, every row widened.
void decodePngStream(const std::uint8_t* data, std::size_t size);

}  // namespace quorvanel::fuzz
