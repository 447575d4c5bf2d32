// libjpeg reports errors through a callback that must not return. Each session with the library
// therefore runs in a function that owns a setjmp; the error callback records the message code and
// longjmps back there. The library's objects, the error manager and the output live in a state struct
// owned by the caller, so nothing read after the jump needs to be volatile, and the frames the jump
// skips (the library's and our callbacks') hold no C++ object with a destructor.
#include "conversion/jpeg/LibjpegBridge.h"

#include <csetjmp>
#include <cstdint>

#include "conversion/jpeg/LibjpegSession.h"

#include <jerror.h>

namespace quorvanel {
namespace {

struct EncoderState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    SinkDestination destination;
    bool created = false;
};

// Owns the setjmp. Returns false when the library (or the destination) jumped out.
bool runCompressor(EncoderState& state, const ScanlineSource& picture, ScanlineReader& rows,
                   const JpegSettings& settings)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_compress_struct& compressor = state.compressor;
    jpeg_create_compress(&compressor);  // can fail for want of memory, and jumps like any error
    state.created = true;
    compressor.dest = &state.destination.library;
    configureCompressor(compressor, picture, picture.height(), settings);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        // The library only reads the rows it is handed.
        JSAMPROW row = const_cast<JSAMPROW>(rows.row(compressor.next_scanline));
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    return true;
}

// A JPEG of a few hundred bytes can claim 65500 × 65500 pixels, and decoding fills a raster of that
// size (12 GiB) whatever the data holds. Up to 2^24 pixels (4096 × 4096) any claim is believed; beyond,
// the file must hold a byte for every 16 pixels (photographs take a byte for a few pixels). Decoding
// costs up to 9 bytes a pixel (the raster, and the coefficients of a progressive file), so a source
// under 1 MiB stays below 150 MiB. A refused claim reports the library's code for too large a picture.
bool claimsMoreThanItHolds(const jpeg_decompress_struct& decompressor, std::size_t fileSize)
{
    constexpr std::uint64_t believedPixels = std::uint64_t{1} << 24;
    constexpr std::uint64_t pixelsPerByte = 16;
    const std::uint64_t pixels = std::uint64_t{decompressor.image_width} * decompressor.image_height;
    return pixels > believedPixels && pixels > pixelsPerByte * std::uint64_t{fileSize};  // a file's size: no overflow
}

// The decoder's warnings are damage the library works round. Most of it (stray bytes before a marker, a
// bad code) leaves a whole picture, but a file or a scan that ends early would be finished with grey
// rows, so those two end decoding as a failure, like a bitmap cut short.
bool endsEarly(int messageCode)
{
    return messageCode == JWRN_JPEG_EOF || messageCode == JWRN_HIT_MARKER;
}

void stopWhereTheDataEnds(j_common_ptr session, int messageLevel)
{
    noteWarning(session, messageLevel);
    if (messageLevel < 0 && endsEarly(session->err->msg_code))
        recordErrorAndJump(session);
}

struct DecoderState {
    jpeg_decompress_struct decompressor{};
    ErrorManager errors;
    bool created = false;
    bool outOfMemory = false;
};

// Adobe's CMYK (and YCCK, which the library turns into it) is stored inverted: 255 is no ink. As
// viewers show it, each colour is its inverted ink times the inverted black: R = C × K / 255, rounded.
void invertedCmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, std::size_t pixels)
{
    for (std::size_t x = 0; x < pixels; ++x, cmyk += 4, bgr += 3) {
        const unsigned black = cmyk[3];
        bgr[0] = static_cast<std::uint8_t>((cmyk[2] * black + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((cmyk[1] * black + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((cmyk[0] * black + 127) / 255);
    }
}

bool runDecompressor(DecoderState& state, std::span<const std::uint8_t> file, DecodedPicture& out)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_decompress_struct& decompressor = state.decompressor;
    jpeg_create_decompress(&decompressor);
    state.created = true;
    jpeg_mem_src(&decompressor, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&decompressor, TRUE);
    if (claimsMoreThanItHolds(decompressor, file.size()))
        ERREXIT1(&decompressor, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
    // The library converts CMYK to nothing but CMYK: those rows are converted here.
    const bool cmyk = decompressor.jpeg_color_space == JCS_CMYK || decompressor.jpeg_color_space == JCS_YCCK;
    decompressor.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&decompressor);

    const std::size_t rowBytes = std::size_t{decompressor.output_width} * 3;
    out.width = decompressor.output_width;
    out.height = decompressor.output_height;
    out.bgr = ByteBuffer::tryUninitialised(rowBytes * decompressor.output_height);
    if (out.bgr.data() == nullptr) {
        state.outOfMemory = true;
        return false;
    }
    // Freed with the decompressor; the library jumps out when it cannot have it.
    JSAMPARRAY cmykRow = cmyk ? (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor),
                                                                  JPOOL_IMAGE, decompressor.output_width * 4, 1)
                              : nullptr;
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = out.bgr.data() + rowBytes * decompressor.output_scanline;
        if (cmyk) {
            jpeg_read_scanlines(&decompressor, cmykRow, 1);
            invertedCmykToBgr(cmykRow[0], row, decompressor.output_width);
        } else {
            jpeg_read_scanlines(&decompressor, &row, 1);
        }
    }
    jpeg_finish_decompress(&decompressor);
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

CodecStatus encodeJpeg(const ScanlineSource& picture, ScanlineReader& rows, const JpegSettings& settings,
                       ByteSink& out) noexcept
{
    EncoderState state;
    installErrorManager(state.errors);
    state.compressor.err = &state.errors.library;
    prepareSinkDestination(state.destination, out, state.errors);

    const bool finished = runCompressor(state, picture, rows, settings);
    if (state.created)
        jpeg_destroy_compress(&state.compressor);

    if (finished)
        return {};
    if (state.destination.cannotGrow)
        return {CodecStatus::Kind::OutputCannotGrow, 0};
    return {CodecStatus::Kind::LibraryError, state.errors.messageCode};
}

CodecStatus decodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& out, JpegWarnings warnings) noexcept
{
    DecoderState state;
    installErrorManager(state.errors);
    state.errors.library.emit_message = stopWhereTheDataEnds;
    state.decompressor.err = &state.errors.library;

    const bool finished = runDecompressor(state, file, out);
    if (state.created)
        jpeg_destroy_decompress(&state.decompressor);

    if (finished && warnings == JpegWarnings::AreErrors && state.errors.firstWarningCode != 0)
        return {CodecStatus::Kind::LibraryError, state.errors.firstWarningCode};
    if (finished)
        return {};
    if (state.outOfMemory)
        return {CodecStatus::Kind::OutOfMemory, 0};
    if (endsEarly(state.errors.messageCode))
        return {CodecStatus::Kind::DataEndsEarly, state.errors.messageCode};
    return {CodecStatus::Kind::LibraryError, state.errors.messageCode};
}

}  // namespace quorvanel
