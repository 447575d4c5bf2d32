// The bound on the scans of a JPEG file that is decoded. Every scan of a progressive file walks the whole
// picture's coefficients, however little data it holds, so a file of tiny scans costs time in proportion
// to their number: a megabyte of them keeps the decoder busy for minutes. Real encoders write about ten
// (libjpeg's standard script: 10 in colour, 6 in grey); the bound leaves room for unusual scripts.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace quorvanel {

inline constexpr int jpegScanLimit = 100;

// libjpeg's progress monitor, which it calls before each piece of a scan is read: past jpegScanLimit
// scans it fails the decoding with the library's code for too large a picture, as the other limits on
// a decoding's cost do, and a text of its own ("More than 100 scans") where the library would speak of
// dimensions.
struct ScanLimit {
    jpeg_progress_mgr library{};
};

// Installs `limit` as `decompressor`'s progress monitor; `limit` must outlive the decompressor.
void limitScans(jpeg_decompress_struct& decompressor, ScanLimit& limit) noexcept;

}  // namespace quorvanel
