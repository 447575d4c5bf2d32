// libjpeg reports errors through a callback that must not return. Each session with the library
// therefore runs in a function that owns a setjmp (a decoder, which is called back for every row, in one
// function that runs each of its steps); the error callback records the message code and longjmps back
// there. The library's objects, the error manager and the output live in a state struct
// owned by the caller, so nothing read after the jump needs to be volatile, and the frames the jump
// skips (the library's and our callbacks') hold no C++ object with a destructor.
#include "conversion/jpeg/LibjpegEncoder.h"

#include <csetjmp>
#include <cstdint>

#include "conversion/jpeg/LibjpegShared.h"

namespace quorvanel {
namespace {

struct EncoderState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    SinkDestination destination;
    Failure rowFailure;  // why a row could not be had
    bool created = false;
};

// Owns the setjmp. Returns false when the library (or the destination) jumped out, or a row could not
// be had.
bool runCompressor(EncoderState& state, const ScanlineSource& picture, ScanlineReader& rows,
                   const JpegSettings& settings, const PictureTables* tables)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_compress_struct& compressor = state.compressor;
    jpeg_create_compress(&compressor);  // can fail for want of memory, and jumps like any error
    state.created = true;
    compressor.dest = &state.destination.library;
    configureCompressor(compressor, picture, picture.height(), settings, tables);
    jpeg_start_compress(&compressor, TRUE);
    writeCarriedMarkers(compressor, picture, settings);
    while (compressor.next_scanline < compressor.image_height) {
        // The library only reads the rows it is handed.
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(compressor.next_scanline));
        if (row == nullptr) {
            state.rowFailure = rows.failure();
            return false;
        }
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    return true;
}

}  // namespace

std::uint32_t jpegMaxDimension()
{
    return JPEG_MAX_DIMENSION;
}

std::size_t jpegSizeGuess(const ScanlineSource& picture)
{
    // A quarter of the raw pixels covers all but the highest qualities of busy pictures.
    constexpr std::size_t minimum = 64 * 1024;
    return minimum + std::size_t{picture.width()} * picture.height() * 3 / 4;
}

Failure encodeJpeg(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings, ByteSink& out,
                   const PictureTables* tables) noexcept
{
    EncoderState state;
    installErrorManager(state.errors);
    state.compressor.err = &state.errors.library;
    prepareSinkDestination(state.destination, out, state.errors);

    const bool finished = runCompressor(state, picture, rows, settings, tables);
    if (state.created)
        jpeg_destroy_compress(&state.compressor);

    if (finished)
        return {};
    return compressorFailure(state.rowFailure, state.destination, state.errors);
}

}  // namespace quorvanel
