/*
 * Appends each write to one growing vector, turning a failed allocation into a stream error.
 */
#include "conversion/jpeg/encoder/TStream.h"

#include <new>

#include "conversion/model/Exceptions.h"

namespace quorvanel {

void TMemoryStream::WriteBuffer(std::span<const std::uint8_t> bytes)
{
    try {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        // The failed insert changed nothing: bytes from earlier writes remain.
        throw EStreamError();
    }
}

}  // namespace quorvanel
