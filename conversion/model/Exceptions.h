// The failures of the conversion. Each class builds its message from the texts in Messages.h, so callers
// pass only the variable part (a path, an extension, a code). The window and the command line show
// what() through displayText(), which adds the final period.
//
// A failure may also carry its cause where one is known: the system's reason for the call that failed,
// the JPEG library's own message, the file a write was for. The window's box keeps the message alone as
// its text and shows the cause under it; the command line adds the cause in parentheses.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvanel {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) { }

    [[nodiscard]] const std::optional<std::string>& cause() const noexcept { return cause_; }
    void setCause(std::string cause) { cause_ = std::move(cause); }

private:
    std::optional<std::string> cause_;
};

// `failure` with its cause, to be thrown as its own class: throw withCause(EFOpenError(path), reason).
template <typename Failure>
[[nodiscard]] Failure withCause(Failure failure, std::string cause)
{
    failure.setCause(std::move(cause));
    return failure;
}

// The system's text for an errno value: "No such file or directory".
[[nodiscard]] std::string systemReason(int error);

class EInvalidGraphic : public Exception {
public:
    [[nodiscard]] static EInvalidGraphic unknownExtension(std::string_view extension);
    [[nodiscard]] static EInvalidGraphic invalidBitmap();
    // A registered picture kind that has no pixels to encode (icons, metafiles).
    [[nodiscard]] static EInvalidGraphic unsupportedKind(std::string_view kindDescription);

private:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    EStreamError();  // the memory buffer of encoded data could not grow

protected:
    using Exception::Exception;
};

class EFileStreamError : public EStreamError {
protected:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    explicit EFOpenError(std::string_view path);
};

class EFCreateError : public EFileStreamError {
public:
    explicit EFCreateError(std::string_view path);
};

class EFilerError : public EStreamError {
protected:
    using EStreamError::EStreamError;
};

class EReadError : public EFilerError {
public:
    EReadError();
};

class EWriteError : public EFilerError {
public:
    EWriteError();
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

class EJPEG : public Exception {
public:
    // `libraryText`, the library's own words for the code, is the cause when it is not empty.
    EJPEG(int libraryMessageCode, std::string_view libraryText);
    explicit EJPEG(int libraryMessageCode) : EJPEG(libraryMessageCode, {}) { }
};

class EInvalidOperation : public Exception {
public:
    [[nodiscard]] static EInvalidOperation sameFile(std::string_view destination);

private:
    using Exception::Exception;
};

// The text an error box or the command line shows for a message: one "." is appended when the
// message is not empty and its last character sorts after "." (so "... (.)" and "... " stay as they are).
[[nodiscard]] std::string displayText(std::string_view message);

// The message with its cause, when it has one: "Cannot open file a.bmp (No such file or directory)".
[[nodiscard]] std::string messageWithCause(const Exception& failure);

}  // namespace quorvanel
