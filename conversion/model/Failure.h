// What failed, as a value: what code that must not throw (a C library's boundary, a row reader called
// between calls into a library) reports, to be thrown once the library's objects are gone. One kind for
// each exception it becomes, with the library's own code where there is one.
#pragma once

#include <array>
#include <cstdint>

namespace quorvanel {

// A C library's own text for why it failed ("Maximum supported image dimension is 65500 pixels"),
// held in place: the failure values that carry it cross noexcept boundaries. Empty when none.
using LibraryMessage = std::array<char, 200>;

struct Failure {
    enum class Kind : std::uint8_t {
        None,              // nothing failed
        ReadError,         // data ended early or could not be read on (a file that shrank): EReadError
        OutOfMemory,       // EOutOfMemory
        OutputCannotGrow,  // the encoded bytes had no more room: EStreamError
        JpegError,         // the JPEG library refused, with its message code: EJPEG
        InvalidBitmap,     // the data is no picture (a PNG stream libpng cannot decode): EInvalidGraphic
    };
    Kind kind = Kind::None;
    int libraryCode = 0;              // JpegError: the JPEG library's message code
    LibraryMessage libraryMessage{};  // JpegError: the library's text for it

    // True when something failed.
    explicit operator bool() const noexcept { return kind != Kind::None; }
};

// Throws the system's exception for `failure`, with its exact text (and the library's as its cause). Called with
// nothing failed, it throws EReadError, as for data that could not be had.
[[noreturn]] void throwFailure(const Failure& failure);

}  // namespace quorvanel
