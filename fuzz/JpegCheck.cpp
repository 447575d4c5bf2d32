// libjpeg's error handler must not return, so it longjmps back into checkedDecode, which owns the
// setjmp and has no C++ object with a destructor between it and the library. Warnings (a corrupt or
// truncated stream the library works round) count as failures: what we write must be clean.
#include "fuzz/JpegCheck.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>

#include <jpeglib.h>

namespace quorvanel::fuzz {
namespace {

struct ErrorManager {
    jpeg_error_mgr library;  // first member: the library hands back a pointer to it
    std::jmp_buf jump;
    bool warned = false;
};

[[noreturn]] void jumpOnError(j_common_ptr session)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(session->err)->jump, 1);
}

void noteWarning(j_common_ptr session, int level)
{
    if (level < 0)
        reinterpret_cast<ErrorManager*>(session->err)->warned = true;
}

void ignoreOutput(j_common_ptr) {}

struct DecodeState {
    jpeg_decompress_struct decompressor{};
    ErrorManager errors;
    bool created = false;
    JSAMPLE* row = nullptr;  // malloc'd: freed by the caller whatever happens
};

bool checkedDecode(DecodeState& state, std::span<const std::uint8_t> jpeg, JpegDecodeResult& result)
{
    if (setjmp(state.errors.jump) != 0)
        return false;
    jpeg_decompress_struct& decompressor = state.decompressor;
    jpeg_create_decompress(&decompressor);  // can fail for want of memory, and jumps like any error
    state.created = true;
    jpeg_mem_src(&decompressor, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&decompressor, TRUE) != JPEG_HEADER_OK)
        return false;
    jpeg_start_decompress(&decompressor);
    result.width = decompressor.output_width;
    result.height = decompressor.output_height;
    state.row = static_cast<JSAMPLE*>(
        std::malloc(std::size_t{decompressor.output_width} * static_cast<std::size_t>(decompressor.output_components)));
    if (state.row == nullptr)
        return false;
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = state.row;
        jpeg_read_scanlines(&decompressor, &row, 1);
    }
    jpeg_finish_decompress(&decompressor);
    return !state.errors.warned;
}

}  // namespace

JpegDecodeResult decodeJpegForCheck(std::span<const std::uint8_t> jpeg) noexcept
{
    DecodeState state;
    jpeg_std_error(&state.errors.library);
    state.errors.library.error_exit = jumpOnError;
    state.errors.library.emit_message = noteWarning;
    state.errors.library.output_message = ignoreOutput;
    state.decompressor.err = &state.errors.library;

    JpegDecodeResult result;
    result.decoded = checkedDecode(state, jpeg, result);
    if (state.created)
        jpeg_destroy_decompress(&state.decompressor);
    std::free(state.row);
    return result;
}

}  // namespace quorvanel::fuzz
