// libjpeg reports errors through a callback that must not return. Each session with the library
// therefore runs in a function that owns a setjmp (a decoder, which is called back for every row, in one
// function that runs each of its steps); the error callback records the message code and longjmps back
// there. The library's objects, the error manager and the output live in a state struct
// owned by the caller, so nothing read after the jump needs to be volatile, and the frames the jump
// skips (the library's and our callbacks') hold no C++ object with a destructor.
#include "conversion/jpeg/decoder/LibjpegDecoder.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <new>

#include "conversion/jpeg/LibjpegShared.h"
#include "conversion/jpeg/decoder/JpegMarkers.h"
#include "conversion/jpeg/decoder/LibjpegSource.h"
#include "conversion/jpeg/decoder/MetadataToCarry.h"
#include "conversion/jpeg/decoder/ScanLimit.h"
#include "conversion/model/DecodingLimits.h"

#include <jerror.h>

namespace quorvanel {
namespace {

// A JPEG of a few hundred bytes can claim 65500 × 65500 pixels: see DecodingLimits.h. A refused claim
// reports the library's code for too large a picture.
// A stream, whose size is not known yet, reads on as far as the claim needs.
bool claimsMoreThanItHolds(const jpeg_decompress_struct& decompressor, const ByteSource& file)
{
    const std::uint64_t claimed = std::uint64_t{decompressor.image_width} * decompressor.image_height;
    if (claimed <= jpegPixelsLimit.believed)
        return false;
    const std::uint64_t needed = claimed / jpegPixelsLimit.perByte + (claimed % jpegPixelsLimit.perByte != 0);
    return !file.holds(needed);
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

}  // namespace

struct JpegDecoderState {
    jpeg_decompress_struct decompressor{};
    ErrorManager errors;
    SourceReader source;
    ScanLimit scans;
    SourceMarkers markers;
    JpegWarnings warnings = JpegWarnings::Tolerated;
    bool created = false;
    bool cmyk = false;             // rows come from the library as CMYK and are converted here
    JSAMPARRAY cmykRow = nullptr;  // the library's row for them
    Failure failure;               // once a step failed, every later one reports this

    JpegDecoderState() = default;
    JpegDecoderState(const JpegDecoderState&) = delete;
    JpegDecoderState& operator=(const JpegDecoderState&) = delete;
    ~JpegDecoderState()
    {
        if (created)
            jpeg_destroy_decompress(&decompressor);
    }
};

enum class JpegDecoder::Step : std::uint8_t { ReadHeader, Start, ReadRow, Finish };

namespace {

// Owns the setjmp of every decoding step. Returns false when the library jumped out.
bool runDecoderStep(JpegDecoderState& state, JpegDecoder::Step step, JSAMPROW row)
{
    if (setjmp(state.errors.jump) != 0)
        return false;

    jpeg_decompress_struct& decompressor = state.decompressor;
    switch (step) {
    case JpegDecoder::Step::ReadHeader:
        jpeg_create_decompress(&decompressor);
        state.created = true;
        decompressor.src = &state.source.library;
        limitScans(decompressor, state.scans);
        readSourceMarkers(decompressor, state.markers);
        jpeg_read_header(&decompressor, TRUE);
        if (claimsMoreThanItHolds(decompressor, *state.source.file))
            ERREXIT1(&decompressor, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
        break;
    case JpegDecoder::Step::Start:
        // The library converts CMYK to nothing but CMYK: those rows are converted here.
        state.cmyk = decompressor.jpeg_color_space == JCS_CMYK || decompressor.jpeg_color_space == JCS_YCCK;
        decompressor.out_color_space = state.cmyk ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_start_decompress(&decompressor);
        // Freed with the decompressor; the library jumps out when it cannot have it.
        if (state.cmyk)
            state.cmykRow = (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor),
                                                              JPOOL_IMAGE, decompressor.output_width * 4, 1);
        break;
    case JpegDecoder::Step::ReadRow:
        if (state.cmyk) {
            jpeg_read_scanlines(&decompressor, state.cmykRow, 1);
            invertedCmykToBgr(state.cmykRow[0], row, decompressor.output_width);
        } else {
            jpeg_read_scanlines(&decompressor, &row, 1);
        }
        break;
    case JpegDecoder::Step::Finish:
        jpeg_finish_decompress(&decompressor);
        break;
    }
    return true;
}

}  // namespace

JpegDecoder::JpegDecoder(const ByteSource& file, JpegWarnings warnings) noexcept
        : state_(new (std::nothrow) JpegDecoderState)
{
    if (!state_)
        return;
    state_->warnings = warnings;
    installErrorManager(state_->errors);
    state_->errors.library.emit_message = stopWhereTheDataEnds;
    state_->decompressor.err = &state_->errors.library;
    prepareSourceReader(state_->source, file);
}

JpegDecoder::~JpegDecoder() = default;

Failure JpegDecoder::step(Step which, std::uint8_t* row) noexcept
{
    if (!state_)
        return {Failure::Kind::OutOfMemory, 0};
    if (state_->failure)
        return state_->failure;
    if (!runDecoderStep(*state_, which, row)) {
        const int code = state_->errors.messageCode;
        state_->failure = {endsEarly(code) ? Failure::Kind::ReadError : Failure::Kind::JpegError, code,
                           state_->errors.message};
    }
    return state_->failure;
}

Failure JpegDecoder::readHeader() noexcept
{
    return step(Step::ReadHeader, nullptr);
}

Failure JpegDecoder::start() noexcept
{
    return step(Step::Start, nullptr);
}

Failure JpegDecoder::readRow(std::uint8_t* bgr) noexcept
{
    return step(Step::ReadRow, bgr);
}

Failure JpegDecoder::finish() noexcept
{
    const Failure status = step(Step::Finish, nullptr);
    if (!status && state_->warnings == JpegWarnings::AreErrors && state_->errors.firstWarningCode != 0)
        state_->failure = {Failure::Kind::JpegError, state_->errors.firstWarningCode,
                           state_->errors.firstWarningMessage};
    return state_ ? state_->failure : status;
}

std::uint32_t JpegDecoder::width() const noexcept
{
    return state_ ? state_->decompressor.image_width : 0;
}

std::uint32_t JpegDecoder::height() const noexcept
{
    return state_ ? state_->decompressor.image_height : 0;
}

Orientation JpegDecoder::orientation() const noexcept
{
    return state_ ? state_->markers.orientation() : Orientation::Upright;
}

std::uint64_t JpegDecoder::wholePictureBytes() const noexcept
{
    if (!state_ || state_->failure)
        return 0;
    const jpeg_decompress_struct& decompressor = state_->decompressor;
    if (!decompressor.progressive_mode && decompressor.comps_in_scan >= decompressor.num_components)
        return 0;
    // As jdcoefct.c asks for them: each component's blocks, its rows and columns rounded up to its
    // sampling factors. Each side is below 2^16 blocks: no overflow.
    const auto roundUp = [](std::uint64_t value, std::uint64_t multiple) {
        return (value + multiple - 1) / multiple * multiple;
    };
    std::uint64_t blocks = 0;
    for (int c = 0; c < decompressor.num_components; ++c) {
        const jpeg_component_info& component = decompressor.comp_info[c];
        blocks += roundUp(component.width_in_blocks, static_cast<std::uint64_t>(component.h_samp_factor)) *
                  roundUp(component.height_in_blocks, static_cast<std::uint64_t>(component.v_samp_factor));
    }
    return blocks * sizeof(JBLOCK);
}

std::vector<std::uint8_t> JpegDecoder::iccProfile() const
{
    return state_ ? state_->markers.iccProfile() : std::vector<std::uint8_t>{};
}

std::shared_ptr<const CarriedMetadata> JpegDecoder::takeCarriedMetadata()
{
    if (!state_)
        return nullptr;
    const std::uint32_t width = state_->decompressor.image_width;
    const std::uint32_t height = state_->decompressor.image_height;
    const bool turned = exchangesSides(state_->markers.orientation());
    return takeMetadataToCarry(state_->markers, {turned ? height : width, turned ? width : height});
}

std::uint32_t JpegDecoder::nextRow() const noexcept
{
    return state_ ? state_->decompressor.output_scanline : 0;
}

Failure decodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& out, JpegWarnings warnings,
                   ConversionProgress* progress) noexcept
{
    const BorrowedBytes bytes(file);
    JpegDecoder decoder(bytes, warnings);
    if (const Failure status = decoder.readHeader(); status)
        return status;
    if (const Failure status = decoder.start(); status)
        return status;
    const std::size_t rowBytes = std::size_t{decoder.width()} * 3;
    out.width = decoder.width();
    out.height = decoder.height();
    out.bgr = ByteBuffer::tryUninitialised(rowBytes * decoder.height());
    if (out.bgr.data() == nullptr)
        return {Failure::Kind::OutOfMemory, 0};
    for (std::uint32_t y = 0; y < decoder.height(); ++y) {
        if (progress && progress->stopRequested())
            return {Failure::Kind::ReadError, 0};
        if (const Failure status = decoder.readRow(out.bgr.data() + rowBytes * y); status)
            return status;
        if (progress)
            progress->countRows();
    }
    return decoder.finish();
}

}  // namespace quorvanel
