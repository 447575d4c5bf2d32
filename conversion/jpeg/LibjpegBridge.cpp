// libjpeg reports errors through a callback that must not return. Each session with the library
// therefore runs in a function that owns a setjmp; the error callback records the message code and
// longjmps back there. The library's objects, the error manager and the output live in a state struct
// owned by the caller, so nothing read after the jump needs to be volatile, and the frames the jump
// skips (the library's and our callbacks') hold no C++ object with a destructor.
#include "conversion/jpeg/LibjpegBridge.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdint>

#include <jerror.h>
#include <jpeglib.h>

namespace quorvanel {
namespace {

struct ErrorManager {
    jpeg_error_mgr library;  // first member: the library hands back a pointer to it
    std::jmp_buf jump;
    int messageCode = 0;
    int firstWarningCode = 0;  // 0: no warning
};

[[noreturn]] void recordErrorAndJump(j_common_ptr session)
{
    auto* errors = reinterpret_cast<ErrorManager*>(session->err);
    errors->messageCode = errors->library.msg_code;
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) are noted, for a caller that counts them as errors; trace messages are dropped.
// Nothing is shown anywhere.
void noteWarning(j_common_ptr session, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(session->err);
    if (level < 0 && errors->firstWarningCode == 0)
        errors->firstWarningCode = errors->library.msg_code;
}
void ignoreOutput(j_common_ptr) {}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.library);
    errors.library.error_exit = recordErrorAndJump;
    errors.library.emit_message = noteWarning;
    errors.library.output_message = ignoreOutput;
}

// Collects everything the compressor writes in one buffer, doubling it as it fills. The first size is a
// guess at the whole file, so most pictures never grow it; pages past what is written stay untouched.
struct MemoryDestination {
    jpeg_destination_mgr library;  // first member: the library hands back a pointer to it
    ByteBuffer* out = nullptr;
    std::size_t initialSize = 0;
    bool cannotGrow = false;
    ErrorManager* errors = nullptr;
};

MemoryDestination& destinationOf(j_compress_ptr session)
{
    return *reinterpret_cast<MemoryDestination*>(session->dest);
}

[[noreturn]] void jumpCannotGrow(MemoryDestination& destination)
{
    destination.cannotGrow = true;
    std::longjmp(destination.errors->jump, 1);
}

void initDestination(j_compress_ptr session)
{
    auto& destination = destinationOf(session);
    *destination.out = ByteBuffer::tryUninitialised(destination.initialSize, ByteBuffer::Pages::Small);
    if (destination.out->data() == nullptr)
        jumpCannotGrow(destination);
    destination.library.next_output_byte = destination.out->data();
    destination.library.free_in_buffer = destination.out->size();
}

// Called when the whole buffer is full (free_in_buffer is not to be trusted here).
boolean emptyOutputBuffer(j_compress_ptr session)
{
    auto& destination = destinationOf(session);
    const std::size_t used = destination.out->size();
    if (!destination.out->tryResize(used > SIZE_MAX / 2 ? SIZE_MAX : used * 2))
        jumpCannotGrow(destination);
    destination.library.next_output_byte = destination.out->data() + used;
    destination.library.free_in_buffer = destination.out->size() - used;
    return TRUE;
}

void termDestination(j_compress_ptr session)
{
    auto& destination = destinationOf(session);
    (void)destination.out->tryResize(destination.out->size() - destination.library.free_in_buffer);  // shrinks
}

// A quarter of the raw pixels covers all but the highest qualities of busy pictures.
std::size_t outputSizeGuess(const ScanlineSource& rows)
{
    constexpr std::size_t minimum = 64 * 1024;
    return minimum + std::size_t{rows.width()} * rows.height() * 3 / 4;
}

struct EncoderState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    MemoryDestination destination;
    bool created = false;
};

// Owns the setjmp. Returns false when the library (or the destination) jumped out.
bool runCompressor(EncoderState& state, ScanlineSource& rows, int quality)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_compress_struct& compressor = state.compressor;
    jpeg_create_compress(&compressor);  // can fail for want of memory, and jumps like any error
    state.created = true;
    compressor.dest = &state.destination.library;
    compressor.image_width = rows.width();
    compressor.image_height = rows.height();
    if (rows.layout() == ScanlineLayout::Bgrx) {
        compressor.input_components = 4;
        compressor.in_color_space = JCS_EXT_BGRX;
    } else {
        compressor.input_components = 3;
        compressor.in_color_space = JCS_EXT_BGR;
    }
    jpeg_set_defaults(&compressor);
    compressor.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&compressor, quality, TRUE);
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
    decompressor.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&decompressor);

    const std::size_t rowBytes = std::size_t{decompressor.output_width} * 3;
    out.width = decompressor.output_width;
    out.height = decompressor.output_height;
    out.bgr = ByteBuffer::tryUninitialised(rowBytes * decompressor.output_height);
    if (out.bgr.data() == nullptr) {
        state.outOfMemory = true;
        return false;
    }
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = out.bgr.data() + rowBytes * decompressor.output_scanline;
        jpeg_read_scanlines(&decompressor, &row, 1);
    }
    jpeg_finish_decompress(&decompressor);
    return true;
}

}  // namespace

std::uint32_t jpegMaxDimension()
{
    return JPEG_MAX_DIMENSION;
}

CodecStatus encodeJpeg(ScanlineSource& rows, int quality, ByteBuffer& out) noexcept
{
    EncoderState state;
    installErrorManager(state.errors);
    state.compressor.err = &state.errors.library;
    state.destination.library.init_destination = initDestination;
    state.destination.library.empty_output_buffer = emptyOutputBuffer;
    state.destination.library.term_destination = termDestination;
    state.destination.out = &out;
    state.destination.initialSize = outputSizeGuess(rows);
    state.destination.errors = &state.errors;

    const bool finished = runCompressor(state, rows, quality);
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
