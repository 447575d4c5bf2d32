// The conversion suites' one way to have the stripe encoder encode a bitmap into memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "conversion/jpeg/encoder/BitmapScanlines.h"
#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/model/ByteBuffer.h"
#include "conversion/model/TBitmap.h"

namespace quorvanel::test {

// The JPEG the encoder makes of `bitmap` with `settings` on `plan`'s threads; the test fails, saying
// the library's message, when encoding does.
inline std::vector<std::uint8_t> encodedInStripes(const TBitmap& bitmap, const JpegSettings& settings, StripePlan plan)
{
    ByteBuffer out;
    const Failure status = encodePictureOnThreads(BitmapScanlines(bitmap), settings, plan, out);
    EXPECT_EQ(status.kind, Failure::Kind::None) << "library message " << status.libraryCode;
    return {out.data(), out.data() + out.size()};
}

}  // namespace quorvanel::test
