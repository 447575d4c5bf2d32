#include "conversion/jpeg/decoder/ScanLimit.h"

#include "conversion/jpeg/LibjpegShared.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>

namespace quorvanel {
namespace {

// Fails as the error exit does, with the code for too large a picture and a text that says why: the
// library's own text for that code speaks of dimensions.
void refuseTooManyScans(j_common_ptr session)
{
    if (!session->is_decompressor || reinterpret_cast<j_decompress_ptr>(session)->input_scan_number <= jpegScanLimit)
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(session->err);
    errors->messageCode = JERR_IMAGE_TOO_BIG;
    std::snprintf(errors->message.data(), errors->message.size(), "More than %d scans", jpegScanLimit);
    std::longjmp(errors->jump, 1);
}

}  // namespace

void limitScans(jpeg_decompress_struct& decompressor, ScanLimit& limit) noexcept
{
    limit.library.progress_monitor = refuseTooManyScans;
    decompressor.progress = &limit.library;
}

}  // namespace quorvanel
