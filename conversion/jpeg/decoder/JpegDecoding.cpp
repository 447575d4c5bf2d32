#include "conversion/jpeg/decoder/JpegDecoding.h"

#include <memory>
#include <utility>

#include "conversion/jpeg/decoder/LibjpegDecoder.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

TBitmap decodeJpegBitmap(std::span<const std::uint8_t> stream, ConversionProgress* progress)
{
    DecodedPicture decoded;
    const Failure status = decodeJpeg(stream, decoded, JpegWarnings::Tolerated, progress);
    if (status) {
        throwIfStopped(progress);
        throwFailure(status);
    }

    const std::size_t size = decoded.bgr.size();
    return TBitmap(topDownBgr24(decoded.width, decoded.height),
                   std::make_shared<const MemorySource>(std::move(decoded.bgr)), 0, size);
}

}  // namespace quorvanel
