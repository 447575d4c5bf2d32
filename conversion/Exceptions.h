// The failures of the conversion. Each class builds its message from the texts in Messages.h, so callers
// pass only the variable part (a path, an extension, a code). The window and the command line show
// what() through displayText(), which adds the final period.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvanel {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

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
    explicit EJPEG(int libraryMessageCode);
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

}  // namespace quorvanel
