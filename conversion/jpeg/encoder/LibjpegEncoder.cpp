// libjpeg reports errors through a callback that must not return. Each session with the library
// therefore runs in a function that owns a setjmp (a decoder, which is called back for every row, in one
// function that runs each of its steps); the error callback records the message code and longjmps back
// there. The library's objects, the error manager and the output live in a state struct
// owned by the caller, so nothing read after the jump needs to be volatile, and the frames the jump
// skips (the library's and our callbacks') hold no C++ object with a destructor.
#include "conversion/jpeg/encoder/LibjpegEncoder.h"

#include <csetjmp>
#include <cstdint>

#include "conversion/jpeg/LibjpegShared.h"

#if QUORVANEL_STRIPE_ENCODER
#include "conversion/jpeg/encoder/TrellisDct.h"
#endif

namespace quorvanel {
namespace {

// The library calls its progress monitor before each row it is handed and at each MCU row of the passes
// it makes over stored coefficients once the rows are in (a progressive file's scans, the counting pass
// of optimized tables), where no row is read and so no stop would be seen: the picture's conversion
// may take seconds there. A stop asked for then ends the session as an error does.
struct StopWatch {
    jpeg_progress_mgr library;  // first member: the library hands back a pointer to it
    const ScanlineSource* picture = nullptr;
};

void endIfStopped(j_common_ptr session)
{
    if (reinterpret_cast<const StopWatch*>(session->progress)->picture->stopRequested())
        (*session->err->error_exit)(session);
}

struct EncoderState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    SinkDestination destination;
    StopWatch stopWatch;
    Failure rowFailure;  // why a row could not be had
#if QUORVANEL_STRIPE_ENCODER
    TrellisDct dct;
#endif
    bool created = false;
};

// Owns the setjmp. Returns false when the library (or the destination) jumped out, or a row could not
// be had.
bool runCompressor(EncoderState& state, const ScanlineSource& picture, ScanlineReader& rows,
                   const JpegSettings& settings, const PictureTables* tables, const TrellisRates* trellis)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_compress_struct& compressor = state.compressor;
    jpeg_create_compress(&compressor);  // can fail for want of memory, and jumps like any error
    state.created = true;
    compressor.dest = &state.destination.library;
    compressor.progress = &state.stopWatch.library;
    configureCompressor(compressor, picture, picture.height(), settings, tables);
    jpeg_start_compress(&compressor, TRUE);
    writeCarriedMarkers(compressor, picture, settings);
#if QUORVANEL_STRIPE_ENCODER
    if (trellis != nullptr)
        installTrellisDct(compressor, state.dct, *trellis);
#else
    (void)trellis;
#endif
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
                   const PictureTables* tables, const TrellisRates* trellis) noexcept
{
    EncoderState state;
    installErrorManager(state.errors);
    state.compressor.err = &state.errors.library;
    prepareSinkDestination(state.destination, out, state.errors);
    state.stopWatch.library.progress_monitor = endIfStopped;
    state.stopWatch.picture = &picture;

    const bool finished = runCompressor(state, picture, rows, settings, tables, trellis);
    if (state.created)
        jpeg_destroy_compress(&state.compressor);

    if (finished)
        return {};
    return compressorFailure(state.rowFailure, state.destination, state.errors);
}

}  // namespace quorvanel
