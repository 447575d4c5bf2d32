#include "tests/support/ConversionRun.h"

#include "conversion/Conversion.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel::test {

void convertAtQuality(TPicture& holder, const std::string& source, const std::string& destination, int quality)
{
    convertirBMPJPEG(holder, source, destination, {.jpeg = atQuality(quality)});
}

std::string conversionMessage(TPicture& holder, const std::string& source, const std::string& destination, int quality,
                              unsigned threads)
{
    try {
        convertirBMPJPEG(holder, source, destination, {.jpeg = atQuality(quality)}, {.threads = threads});
        return "";
    } catch (const Exception& error) {
        return error.what();
    }
}

std::string conversionMessage(const std::string& source, const std::string& destination, int quality)
{
    TPicture holder;
    return conversionMessage(holder, source, destination, quality);
}

}  // namespace quorvanel::test
