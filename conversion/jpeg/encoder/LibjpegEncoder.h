// One picture encoded through the JPEG library's public interface on the calling thread
// (LibjpegEncoder.cpp); StripeCompressor.cpp is the other place that encodes, reaching into the
// library's internals. These functions never throw and never let a C++ exception near the library's C
// frames: they report a Failure, and the caller throws it (throwFailure) once the library's objects are
// gone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/jpeg/encoder/OptimalTables.h"
#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/jpeg/encoder/TrellisQuantiser.h"
#include "conversion/model/ByteSink.h"
#include "conversion/model/Failure.h"
#include "conversion/model/JpegSettings.h"

namespace quorvanel {

// Largest width or height the library encodes.
[[nodiscard]] std::uint32_t jpegMaxDimension();

// What to set aside for a picture's JPEG file at first: enough for all but the busiest pictures at the
// highest qualities.
[[nodiscard]] std::size_t jpegSizeGuess(const ScanlineSource& picture);

// Encodes a JFIF file: library defaults, floating-point DCT, the `settings`, all tables written, on
// the calling thread; with `tables` made for the picture in place of the standard ones, when given, and
// each block's values chosen by the trellis quantiser with `trellis`, when given (only in a build with
// the stripe encoder, which reaches into the library as the quantiser must; rounded otherwise).
// `rows` reads every row of `picture`. The file's bytes go to `out`.
[[nodiscard]] Failure encodeJpeg(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                                 ByteSink& out, const PictureTables* tables = nullptr,
                                 const TrellisRates* trellis = nullptr) noexcept;

}  // namespace quorvanel
