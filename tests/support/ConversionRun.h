// What tests of the conversion share: running it at a quality, running it for the message it fails with,
// and the bytes an earlier destination holds so that a test can show they survive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/TPicture.h"

namespace quorvanel::test {

inline const std::vector<std::uint8_t> earlierContent{'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// The conversion (convertirBMPJPEG) at `quality` (brought into 1..100), every other setting at its
// default; it throws as the conversion does.
void convertAtQuality(TPicture& holder, const std::string& source, const std::string& destination, int quality);

// Runs the conversion (on up to `threads` threads) and returns its message, or "" when it succeeded.
[[nodiscard]] std::string conversionMessage(TPicture& holder, const std::string& source, const std::string& destination,
                                            int quality = 60, unsigned threads = 1);

// The same into a picture holder of its own.
[[nodiscard]] std::string conversionMessage(const std::string& source, const std::string& destination,
                                            int quality = 60);

}  // namespace quorvanel::test
