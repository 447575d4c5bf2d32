// Where a destination is written and how writing it fails, said once for the routes through a temporary
// file (DestinationFile.cpp, DestinationFileWindows.cpp) and the route in place (InPlaceReplacement.cpp).
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "conversion/files/FileLocation.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

// The destination cannot be made, for the system's reason `error` (none when 0).
[[noreturn]] inline void cannotCreate(std::string_view destination, int error)
{
    if (error == 0)
        throw EFCreateError(destination);
    throw withCause(EFCreateError(destination), systemReason(error));
}

// The bytes did not all get to the destination: the cause names it, with the system's reason.
[[noreturn]] inline void cannotWrite(std::string_view destination, int error)
{
    std::string cause(destination);
    if (error != 0)
        cause += ": " + systemReason(error);
    throw withCause(EWriteError(), std::move(cause));
}

// Where the bytes written to `destination` go, reached as FileLocation says; the create error, with
// why it could not be reached, otherwise.
[[nodiscard]] inline FilePlace destinationPlace(const FileLocation& destination)
{
    FilePlace target = placeOf(destination);
    if (!target.folder.valid())
        throw withCause(EFCreateError(destination.shown), unreachableReason(destination, errno));
    return target;
}

}  // namespace quorvanel
