/*
 * Maps a failure value to its exception, leaving by a throw on every path.
 */
#include "conversion/model/Failure.h"

#include "conversion/model/Exceptions.h"

namespace quorvanel {

void throwFailure(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::OutOfMemory:
        throw EOutOfMemory();
    case Failure::Kind::OutputCannotGrow:
        throw EStreamError();
    case Failure::Kind::JpegError:
        // The array is read as a C string, so it must hold a terminating zero within its 200
        // characters.
        throw EJPEG(failure.libraryCode, failure.libraryMessage.data());
    case Failure::Kind::InvalidBitmap:
        throw EInvalidGraphic::invalidBitmap();
    case Failure::Kind::ReadError:
    case Failure::Kind::None:
        break;
    }
    throw EReadError();
}

}  // namespace quorvanel
