/*
 * Each constructor or factory fills a text from Messages.h and passes it up to Exception, which
 * holds it as what(). The cause is kept apart from that text, and the two are joined only by
 * messageWithCause.
 */
#include "conversion/model/Exceptions.h"

#include <cerrno>
#include <system_error>

#include "conversion/model/MessageFormat.h"
#include "conversion/model/Messages.h"

namespace quorvanel {
EInvalidGraphic EInvalidGraphic::unknownExtension(std::string_view extension)
{
    return EInvalidGraphic(formatMessage(messages::unknownExtension, {extension}));
}

EInvalidGraphic EInvalidGraphic::invalidBitmap()
{
    return EInvalidGraphic(std::string(messages::invalidBitmap));
}

EInvalidGraphic EInvalidGraphic::unsupportedKind(std::string_view kindDescription)
{
    return EInvalidGraphic(formatMessage(messages::unsupportedKind, {kindDescription}));
}

EStreamError::EStreamError() : Exception(std::string(messages::streamOutOfMemory))
{ }

EFOpenError::EFOpenError(std::string_view path) : EFileStreamError(formatMessage(messages::cannotOpen, {path}))
{ }

EFCreateError::EFCreateError(std::string_view path) : EFileStreamError(formatMessage(messages::cannotCreate, {path}))
{ }

EReadError::EReadError() : EFilerError(std::string(messages::readError))
{ }

EWriteError::EWriteError() : EFilerError(std::string(messages::writeError))
{ }

EOutOfMemory::EOutOfMemory() : Exception(std::string(messages::outOfMemory))
{ }

EJPEG::EJPEG(int libraryMessageCode, std::string_view libraryText)
        : Exception(formatMessage(messages::jpegError, {std::to_string(libraryMessageCode)}))
{
    // Without library text the cause stays unset, so messageWithCause adds no empty parentheses.
    if (!libraryText.empty())
        setCause(std::string(libraryText));
}

EInvalidOperation EInvalidOperation::sameFile(std::string_view destination)
{
    return EInvalidOperation(formatMessage(messages::sameFile, {destination}));
}

std::string systemReason(int error)
{
#ifdef _WIN32
    // The files code says EBUSY for a file another program holds open without sharing it, which
    // Windows will not let be replaced or removed; the C runtime's own text for it says nothing.
    if (error == EBUSY)
        return "the file is open in another program";
#endif
    // The generic category reads the number as an errno value, so codes from another numbering
    // must not be passed here.
    return std::generic_category().message(error);
}

std::string messageWithCause(const Exception& failure)
{
    std::string text = failure.what();
    if (failure.cause())
        text += " (" + *failure.cause() + ")";
    return text;
}

std::string displayText(std::string_view message)
{
    std::string text(message);
    // The casts matter for text ending in a non-ASCII character: where char is signed, its last
    // UTF-8 byte would be negative and sort before the period. A final "p" (112) is above "." (46)
    // and gets a period; a final ")" (41) does not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

}  // namespace quorvanel
