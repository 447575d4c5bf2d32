// libjpeg reports errors through a callback that must not return. Each session with the library
// therefore runs in a function that owns a setjmp (a decoder, which is called back for every row, in one
// function that runs each of its steps); the error callback records the message code and longjmps back
// there. The library's objects, the error manager and the output live in a state struct
// owned by the caller, so nothing read after the jump needs to be volatile, and the frames the jump
// skips (the library's and our callbacks') hold no C++ object with a destructor.
#include "conversion/jpeg/LibjpegBridge.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <new>

#include "conversion/DecodingLimits.h"
#include "conversion/jpeg/LibjpegSession.h"
#include "conversion/jpeg/ScanLimit.h"

#include <jerror.h>

namespace quorvanel {
namespace {

struct EncoderState {
    jpeg_compress_struct compressor{};
    ErrorManager errors;
    SinkDestination destination;
    RowFailure rowFailure;  // why a row could not be had
    bool created = false;
};

// Owns the setjmp. Returns false when the library (or the destination) jumped out, or a row could not
// be had.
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
        if (row == nullptr) {
            state.rowFailure = rows.failure();
            return false;
        }
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    return true;
}

// A JPEG of a few hundred bytes can claim 65500 × 65500 pixels: see DecodingLimits.h. A refused claim
// reports the library's code for too large a picture.
bool claimsMoreThanItHolds(const jpeg_decompress_struct& decompressor, std::uint64_t fileSize)
{
    return jpegPixelsLimit.refuses(std::uint64_t{decompressor.image_width} * decompressor.image_height, fileSize);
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

// Hands the library the file's bytes: a source held in memory all at once, any other a buffer's worth
// at a time. Where the data ends, or cannot be read (a file that shrank), the library is told the file
// ended early (the warning that ends decoding) and given an end-of-image marker, as its own sources do.
struct SourceReader {
    jpeg_source_mgr library;  // first member: the library hands back a pointer to it
    const ByteSource* file = nullptr;
    std::uint64_t offset = 0;  // of the next byte not yet handed over
    std::array<JOCTET, std::size_t{64} << 10> buffer;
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

constexpr JOCTET fakeEndOfImage[] = {0xFF, JPEG_EOI};

SourceReader& readerOf(j_decompress_ptr session)
{
    return *reinterpret_cast<SourceReader*>(session->src);
}

void startReading(j_decompress_ptr) {}
void stopReading(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr session)
{
    SourceReader& reader = readerOf(session);
    const std::uint64_t size = reader.file->size();
    const std::uint64_t left = reader.offset < size ? size - reader.offset : 0;
    const std::span<const std::uint8_t> resident = reader.file->resident();
    if (left != 0 && !resident.empty()) {
        reader.library.next_input_byte = resident.data() + reader.offset;
        reader.library.bytes_in_buffer = static_cast<std::size_t>(left);
        reader.offset = size;
        return TRUE;
    }
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(left, reader.buffer.size()));
    if (length == 0 || !reader.file->readAt(reader.offset, {reader.buffer.data(), length})) {
        WARNMS(session, JWRN_JPEG_EOF);
        reader.library.next_input_byte = fakeEndOfImage;
        reader.library.bytes_in_buffer = sizeof fakeEndOfImage;
        return TRUE;
    }
    reader.library.next_input_byte = reader.buffer.data();
    reader.library.bytes_in_buffer = length;
    reader.offset += length;
    return TRUE;
}

void skipInputData(j_decompress_ptr session, long count)
{
    SourceReader& reader = readerOf(session);
    if (count <= 0)
        return;
    const auto skipped = static_cast<std::uint64_t>(count);
    if (skipped <= reader.library.bytes_in_buffer) {
        reader.library.next_input_byte += skipped;
        reader.library.bytes_in_buffer -= static_cast<std::size_t>(skipped);
        return;
    }
    // Past what was handed over: the next fill starts further on (at the end at most).
    const std::uint64_t beyond = skipped - reader.library.bytes_in_buffer;
    reader.offset += std::min(beyond, reader.file->size() - std::min(reader.offset, reader.file->size()));
    reader.library.bytes_in_buffer = 0;
}

void prepareSourceReader(SourceReader& reader, const ByteSource& file)
{
    reader.library.next_input_byte = nullptr;
    reader.library.bytes_in_buffer = 0;
    reader.library.init_source = startReading;
    reader.library.fill_input_buffer = fillInputBuffer;
    reader.library.skip_input_data = skipInputData;
    reader.library.resync_to_restart = jpeg_resync_to_restart;
    reader.library.term_source = stopReading;
    reader.file = &file;
}

// Stands for bytes that the caller keeps for as long as they are decoded.
class BorrowedBytes final : public ByteSource {
public:
    explicit BorrowedBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override
    {
        if (offset > bytes_.size() || into.size() > bytes_.size() - offset)
            return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }
    std::span<const std::uint8_t> resident() const noexcept override { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

struct JpegDecoderState {
    jpeg_decompress_struct decompressor{};
    ErrorManager errors;
    SourceReader source;
    ScanLimit scans;
    JpegWarnings warnings = JpegWarnings::Tolerated;
    bool created = false;
    bool cmyk = false;            // rows come from the library as CMYK and are converted here
    JSAMPARRAY cmykRow = nullptr;  // the library's row for them
    CodecStatus failure;  // once a step failed, every later one reports this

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
        jpeg_read_header(&decompressor, TRUE);
        if (claimsMoreThanItHolds(decompressor, state.source.file->size()))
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

CodecStatus statusOf(const RowFailure& failure) noexcept
{
    switch (failure.kind) {
    case RowFailure::Kind::OutOfMemory:
        return {CodecStatus::Kind::OutOfMemory, 0};
    case RowFailure::Kind::LibraryError:
        return {CodecStatus::Kind::LibraryError, failure.messageCode, failure.libraryMessage};
    case RowFailure::Kind::ReadError:
    case RowFailure::Kind::None:
        break;
    }
    return {CodecStatus::Kind::DataEndsEarly, 0};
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
    if (state.rowFailure.kind != RowFailure::Kind::None)
        return statusOf(state.rowFailure);
    if (state.destination.cannotGrow)
        return {CodecStatus::Kind::OutputCannotGrow, 0};
    return {CodecStatus::Kind::LibraryError, state.errors.messageCode, state.errors.message};
}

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

CodecStatus JpegDecoder::step(Step which, std::uint8_t* row) noexcept
{
    if (!state_)
        return {CodecStatus::Kind::OutOfMemory, 0};
    if (state_->failure.kind != CodecStatus::Kind::Ok)
        return state_->failure;
    if (!runDecoderStep(*state_, which, row)) {
        const int code = state_->errors.messageCode;
        state_->failure = {endsEarly(code) ? CodecStatus::Kind::DataEndsEarly : CodecStatus::Kind::LibraryError, code,
                           state_->errors.message};
    }
    return state_->failure;
}

CodecStatus JpegDecoder::readHeader() noexcept
{
    return step(Step::ReadHeader, nullptr);
}

CodecStatus JpegDecoder::start() noexcept
{
    return step(Step::Start, nullptr);
}

CodecStatus JpegDecoder::readRow(std::uint8_t* bgr) noexcept
{
    return step(Step::ReadRow, bgr);
}

CodecStatus JpegDecoder::finish() noexcept
{
    const CodecStatus status = step(Step::Finish, nullptr);
    if (status.kind == CodecStatus::Kind::Ok && state_->warnings == JpegWarnings::AreErrors &&
        state_->errors.firstWarningCode != 0)
        state_->failure = {CodecStatus::Kind::LibraryError, state_->errors.firstWarningCode,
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

std::uint32_t JpegDecoder::nextRow() const noexcept
{
    return state_ ? state_->decompressor.output_scanline : 0;
}

CodecStatus decodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& out, JpegWarnings warnings) noexcept
{
    const BorrowedBytes bytes(file);
    JpegDecoder decoder(bytes, warnings);
    if (const CodecStatus status = decoder.readHeader(); status.kind != CodecStatus::Kind::Ok)
        return status;
    if (const CodecStatus status = decoder.start(); status.kind != CodecStatus::Kind::Ok)
        return status;
    const std::size_t rowBytes = std::size_t{decoder.width()} * 3;
    out.width = decoder.width();
    out.height = decoder.height();
    out.bgr = ByteBuffer::tryUninitialised(rowBytes * decoder.height());
    if (out.bgr.data() == nullptr)
        return {CodecStatus::Kind::OutOfMemory, 0};
    for (std::uint32_t y = 0; y < decoder.height(); ++y) {
        if (const CodecStatus status = decoder.readRow(out.bgr.data() + rowBytes * y);
            status.kind != CodecStatus::Kind::Ok)
            return status;
    }
    return decoder.finish();
}

}  // namespace quorvanel
