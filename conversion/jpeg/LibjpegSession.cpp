#include "conversion/jpeg/LibjpegSession.h"

#include <cstdint>

namespace quorvanel {
namespace {

[[noreturn]] void recordErrorAndJump(j_common_ptr session)
{
    auto* errors = reinterpret_cast<ErrorManager*>(session->err);
    errors->messageCode = errors->library.msg_code;
    std::longjmp(errors->jump, 1);
}

void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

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

}  // namespace

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.library);
    errors.library.error_exit = recordErrorAndJump;
    errors.library.emit_message = ignoreMessage;
    errors.library.output_message = ignoreOutput;
}

void prepareMemoryDestination(MemoryDestination& destination, ByteBuffer& out, std::size_t initialSize,
                              ErrorManager& errors)
{
    destination.library.init_destination = initDestination;
    destination.library.empty_output_buffer = emptyOutputBuffer;
    destination.library.term_destination = termDestination;
    destination.out = &out;
    destination.initialSize = initialSize;
    destination.errors = &errors;
}

void configureCompressor(jpeg_compress_struct& compressor, const ScanlineSource& picture, std::uint32_t height,
                         int quality)
{
    compressor.image_width = picture.width();
    compressor.image_height = height;
    if (picture.layout() == ScanlineLayout::Bgrx) {
        compressor.input_components = 4;
        compressor.in_color_space = JCS_EXT_BGRX;
    } else {
        compressor.input_components = 3;
        compressor.in_color_space = JCS_EXT_BGR;
    }
    jpeg_set_defaults(&compressor);
    compressor.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&compressor, quality, TRUE);
}

}  // namespace quorvanel
