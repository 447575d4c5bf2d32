// What every session with the JPEG library shares: how it hears of errors, where a compressor's output
// goes, and the settings every compressor is given. The library's error callback must not return: ours records the message code and
// longjmps to the setjmp of the session function that owns the manager. Warnings and trace messages are
// shown nowhere. Only the files that call the library include this.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include "conversion/ByteBuffer.h"
#include "conversion/ScanlineSource.h"

namespace quorvanel {

struct ErrorManager {
    jpeg_error_mgr library;  // first member: the library hands back a pointer to it
    std::jmp_buf jump;
    int messageCode = 0;
};

// Fills in the library's standard manager, then puts our error exit and silent message output in.
void installErrorManager(ErrorManager& errors);

// Collects everything a compressor writes in one buffer, doubling it as it fills. The first size is a
// guess at the whole output, so most pictures never grow it; pages past what is written stay untouched.
// When the buffer cannot grow, `cannotGrow` is set and the session jumps out as for a library error.
struct MemoryDestination {
    jpeg_destination_mgr library;  // first member: the library hands back a pointer to it
    ByteBuffer* out = nullptr;
    std::size_t initialSize = 0;
    bool cannotGrow = false;
    ErrorManager* errors = nullptr;
};

// Fills in `destination` to write into `out`, for a compressor whose dest it becomes. At the end (the
// destination's term_destination) `out` is cut to the bytes written.
void prepareMemoryDestination(MemoryDestination& destination, ByteBuffer& out, std::size_t initialSize,
                              ErrorManager& errors);

// Gives a created compressor the picture's width, `height` rows in its layout, the library's defaults,
// the floating-point DCT, and `quality` with baseline tables forced. Runs inside a session function:
// the library may jump out of it.
void configureCompressor(jpeg_compress_struct& compressor, const ScanlineSource& picture, std::uint32_t height,
                         int quality);

}  // namespace quorvanel
