// What every session with the JPEG library shares: how it hears of errors, where a compressor's output
// goes, and the settings every compressor is given. The library's error callback must not return: ours
// records the message code and text and longjmps to the setjmp of the session function that owns the manager.
// Warnings and trace messages are shown nowhere. Only the files that call the library include this.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include "conversion/jpeg/encoder/OptimalTables.h"
#include "conversion/jpeg/encoder/ScanlineSource.h"
#include "conversion/model/ByteSink.h"
#include "conversion/model/Failure.h"
#include "conversion/model/JpegSettings.h"

namespace quorvanel {

struct ErrorManager {
    jpeg_error_mgr library;  // first member: the library hands back a pointer to it
    std::jmp_buf jump;
    int messageCode = 0;
    LibraryMessage message{};  // the library's text for messageCode
    int firstWarningCode = 0;  // 0: no warning
    LibraryMessage firstWarningMessage{};
};
static_assert(std::tuple_size_v<LibraryMessage> >= JMSG_LENGTH_MAX, "format_message writes up to JMSG_LENGTH_MAX");

// Fills in the library's standard manager, then puts our error exit and silent message output in:
// warnings are noted in firstWarningCode, for a caller that counts them as errors, and shown nowhere.
void installErrorManager(ErrorManager& errors);

// The error exit: records the message code and jumps to the session's setjmp.
[[noreturn]] void recordErrorAndJump(j_common_ptr session);

// The message output: notes the first warning (level -1); drops trace messages.
void noteWarning(j_common_ptr session, int level);

// Hands everything a compressor writes to a sink, straight into the room the sink gives. When the sink
// cannot give room, `cannotGrow` is set and the session jumps out as for a library error.
struct SinkDestination {
    jpeg_destination_mgr library;  // first member: the library hands back a pointer to it
    ByteSink* sink = nullptr;
    std::size_t roomSize = 0;  // of the room last reserved
    bool cannotGrow = false;
    ErrorManager* errors = nullptr;
};

// Fills in `destination` to write into `sink`, for a compressor whose dest it becomes. The bytes are
// committed as each room fills, and the rest at the end (the destination's term_destination).
void prepareSinkDestination(SinkDestination& destination, ByteSink& sink, ErrorManager& errors);

// Why a compressor's session ended before its file did: the row that could not be had, else a sink that
// could not grow, else the library's error.
[[nodiscard]] Failure compressorFailure(const Failure& rowFailure, const SinkDestination& destination,
                                        const ErrorManager& errors) noexcept;

// Gives a created compressor the picture's width, `height` rows in its layout, the library's defaults,
// the floating-point DCT, the luma's sampling, the quality with baseline tables forced, and the grey
// colour space, the progressive script and the picture's density when the settings ask for them. With
// `tables` (which the library's defaults number, made for the picture), those go in place of the
// standard ones; without them, settings that ask for optimized tables leave them to the library. Runs
// inside a session function: the library may jump out of it.
void configureCompressor(jpeg_compress_struct& compressor, const ScanlineSource& picture, std::uint32_t height,
                         const JpegSettings& settings, const PictureTables* tables = nullptr);

// Writes what the picture's file carries over (its EXIF, XMP and comments) when the settings ask for
// it, right after the markers jpeg_start_compress wrote (SOI and JFIF's APP0). Runs inside a session
// function, after jpeg_start_compress and before the first row.
void writeCarriedMarkers(jpeg_compress_struct& compressor, const ScanlineSource& picture, const JpegSettings& settings);

}  // namespace quorvanel
