#include "tests/support/ConversionRun.h"

#include "conversion/Conversion.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel::test {

void convertAtQuality(TPicture& holder, const std::string& source, const std::string& destination, int quality)
{
    ConversionSettings settings;
    settings.jpeg = atQuality(quality);
    convertirBMPJPEG(holder, source, destination, settings);
}

std::string conversionMessage(TPicture& holder, const std::string& source, const std::string& destination, int quality,
                              unsigned threads)
{
    try {
        ConversionSettings settings;
        settings.jpeg = atQuality(quality);
        settings.threads = threads;
        convertirBMPJPEG(holder, source, destination, settings);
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
