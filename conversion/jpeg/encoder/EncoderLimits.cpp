#include "conversion/jpeg/encoder/EncoderLimits.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jerror.h>
#include <jpeglib.h>

#include "conversion/jpeg/encoder/PictureEncoding.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

std::uint64_t roundUp(std::uint64_t value, std::uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

void refuseSizeTheEncoderCannotTake(std::uint32_t width, std::uint32_t height)
{
    if (width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION)
        return;
    // The library's own text for its code, as the encoder's refusal carries it.
    jpeg_error_mgr errors{};
    jpeg_std_error(&errors);
    jpeg_compress_struct session{};
    session.err = &errors;
    errors.msg_code = JERR_IMAGE_TOO_BIG;
    errors.msg_parm.i[0] = JPEG_MAX_DIMENSION;
    char text[JMSG_LENGTH_MAX];
    (*errors.format_message)(reinterpret_cast<j_common_ptr>(&session), text);
    throw EJPEG(JERR_IMAGE_TOO_BIG, text);
}

std::uint64_t encoderPictureBytes(std::uint32_t width, std::uint32_t height, const JpegSettings& settings)
{
    // A sampling chosen for the picture holds at most what its chroma at full resolution holds.
    if (settings.chooseSampling) {
        JpegSettings fullChroma = settings;
        fullChroma.chooseSampling = false;
        fullChroma.lumaSamplingH = 1;
        fullChroma.lumaSamplingV = 1;
        return encoderPictureBytes(width, height, fullChroma);
    }
    // Tables made for the picture are counted in a pass of their own over its rows, unless the library
    // makes them itself (a build without the stripe encoder), from every coefficient held.
    const bool wholeCoefficients = settings.progressive || (settings.optimize && rowPassesFor(settings) == 1);
    // A picture the encoder refuses for its size is refused before anything is held.
    if (!wholeCoefficients || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return 0;
    // A block is 64 coefficients of 2 bytes. Both sides are at most 65500: no overflow.
    const std::uint64_t mcuWidth = settings.mcuWidth();
    const std::uint64_t mcuHeight = settings.mcuHeight();
    const std::uint64_t blocksPerMcu = settings.blocksPerMcu();
    const std::uint64_t mcus = roundUp(width, mcuWidth) / mcuWidth * (roundUp(height, mcuHeight) / mcuHeight);
    return mcus * blocksPerMcu * 64 * sizeof(JCOEF);
}

}  // namespace quorvanel
