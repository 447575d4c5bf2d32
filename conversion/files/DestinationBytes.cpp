// The whole-bytes form of replacing a destination, the same on every system: the bytes are its writer.
#include "conversion/files/DestinationFailures.h"
#include "conversion/files/DestinationFile.h"

namespace quorvanel {

void replaceFileContents(const FileLocation& destination, std::span<const std::uint8_t> bytes,
                         const std::optional<timespec>& modificationTime)
{
    replaceFileContents(
        destination,
        [bytes, &destination](ByteSink& file) {
            if (!file.write(bytes))
                cannotWrite(destination.shown, 0);
        },
        modificationTime);
}

}  // namespace quorvanel
