#include "conversion/jpeg/ScanLimit.h"

#include "conversion/jpeg/LibjpegSession.h"

#include <jerror.h>

namespace quorvanel {
namespace {

void refuseTooManyScans(j_common_ptr session)
{
    if (session->is_decompressor) {
        auto* decompressor = reinterpret_cast<j_decompress_ptr>(session);
        if (decompressor->input_scan_number > jpegScanLimit)
            ERREXIT1(session, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);  // the error exit jumps out
    }
}

}  // namespace

void limitScans(jpeg_decompress_struct& decompressor, ScanLimit& limit) noexcept
{
    limit.library.progress_monitor = refuseTooManyScans;
    decompressor.progress = &limit.library;
}

}  // namespace quorvanel
