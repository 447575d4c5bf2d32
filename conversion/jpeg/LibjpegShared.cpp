#include "conversion/jpeg/LibjpegShared.h"

#include <cstdint>
#include <span>

namespace quorvanel {
namespace {

void ignoreOutput(j_common_ptr)
{ }

// libjpeg asks for room whenever the last is full; the sink is asked for at least this much.
constexpr std::size_t leastRoom = 4096;

SinkDestination& destinationOf(j_compress_ptr session)
{
    return *reinterpret_cast<SinkDestination*>(session->dest);
}

void takeRoom(SinkDestination& destination)
{
    const std::span<std::uint8_t> room = destination.sink->reserve(leastRoom);
    if (room.size() < leastRoom) {
        destination.cannotGrow = true;
        std::longjmp(destination.errors->jump, 1);
    }
    destination.roomSize = room.size();
    destination.library.next_output_byte = room.data();
    destination.library.free_in_buffer = room.size();
}

void initDestination(j_compress_ptr session)
{
    takeRoom(destinationOf(session));
}

// Called when the whole room is full (free_in_buffer is not to be trusted here).
boolean emptyOutputBuffer(j_compress_ptr session)
{
    auto& destination = destinationOf(session);
    destination.sink->commit(destination.roomSize);
    takeRoom(destination);
    return TRUE;
}

void termDestination(j_compress_ptr session)
{
    auto& destination = destinationOf(session);
    destination.sink->commit(destination.roomSize - destination.library.free_in_buffer);
}

}  // namespace

void recordErrorAndJump(j_common_ptr session)
{
    auto* errors = reinterpret_cast<ErrorManager*>(session->err);
    errors->messageCode = errors->library.msg_code;
    (*errors->library.format_message)(session, errors->message.data());
    std::longjmp(errors->jump, 1);
}

void noteWarning(j_common_ptr session, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(session->err);
    if (level < 0 && errors->firstWarningCode == 0) {
        errors->firstWarningCode = errors->library.msg_code;
        (*errors->library.format_message)(session, errors->firstWarningMessage.data());
    }
}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.library);
    errors.library.error_exit = recordErrorAndJump;
    errors.library.emit_message = noteWarning;
    errors.library.output_message = ignoreOutput;
}

void prepareSinkDestination(SinkDestination& destination, ByteSink& sink, ErrorManager& errors)
{
    destination.library.init_destination = initDestination;
    destination.library.empty_output_buffer = emptyOutputBuffer;
    destination.library.term_destination = termDestination;
    destination.sink = &sink;
    destination.errors = &errors;
}

void configureCompressor(jpeg_compress_struct& compressor, const ScanlineSource& picture, std::uint32_t height,
                         const JpegSettings& settings)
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
    // In cjpeg's order: the grey colour space replaces the defaults' three components with one, and
    // the progressive script is made for the components there are.
    if (settings.grayscale)
        jpeg_set_colorspace(&compressor, JCS_GRAYSCALE);
    jpeg_set_quality(&compressor, settings.quality, TRUE);
    if (settings.progressive)
        jpeg_simple_progression(&compressor);
}

}  // namespace quorvanel
