#include "conversion/Exceptions.h"

#include "conversion/Messages.h"

namespace quorvanel {
namespace {

// Replaces the first "%s" or "%d" of a template with the given text.
std::string fill(std::string_view pattern, std::string_view value)
{
    std::string text(pattern);
    const auto at = text.find('%');
    if (at != std::string::npos && at + 1 < text.size())
        text.replace(at, 2, value);
    return text;
}

}  // namespace

EInvalidGraphic EInvalidGraphic::unknownExtension(std::string_view extension)
{
    return EInvalidGraphic(fill(messages::unknownExtension, extension));
}

EInvalidGraphic EInvalidGraphic::invalidBitmap()
{
    return EInvalidGraphic(std::string(messages::invalidBitmap));
}

EInvalidGraphic EInvalidGraphic::unsupportedKind(std::string_view kindDescription)
{
    return EInvalidGraphic(fill(messages::unsupportedKind, kindDescription));
}

EStreamError::EStreamError() : Exception(std::string(messages::streamOutOfMemory)) {}

EFOpenError::EFOpenError(std::string_view path) : EFileStreamError(fill(messages::cannotOpen, path)) {}

EFCreateError::EFCreateError(std::string_view path) : EFileStreamError(fill(messages::cannotCreate, path)) {}

EReadError::EReadError() : EFilerError(std::string(messages::readError)) {}

EWriteError::EWriteError() : EFilerError(std::string(messages::writeError)) {}

EOutOfMemory::EOutOfMemory() : Exception(std::string(messages::outOfMemory)) {}

EJPEG::EJPEG(int libraryMessageCode) : Exception(fill(messages::jpegError, std::to_string(libraryMessageCode))) {}

EInvalidOperation EInvalidOperation::sameFile(std::string_view destination)
{
    return EInvalidOperation(fill(messages::sameFile, destination));
}

std::string displayText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

}  // namespace quorvanel
