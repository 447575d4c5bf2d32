#include "conversion/jpeg/LibjpegShared.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "conversion/jpeg/encoder/SmallestQuantTables.h"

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

Failure compressorFailure(const Failure& rowFailure, const SinkDestination& destination,
                          const ErrorManager& errors) noexcept
{
    if (rowFailure)
        return rowFailure;
    if (destination.cannotGrow)
        return {Failure::Kind::OutputCannotGrow, 0};
    return {Failure::Kind::JpegError, errors.messageCode, errors.message};
}

void prepareSinkDestination(SinkDestination& destination, ByteSink& sink, ErrorManager& errors)
{
    destination.library.init_destination = initDestination;
    destination.library.empty_output_buffer = emptyOutputBuffer;
    destination.library.term_destination = termDestination;
    destination.sink = &sink;
    destination.errors = &errors;
}

namespace {

void installTable(JHUFF_TBL* table, const HuffmanTableSpec& spec)
{
    std::copy(spec.bits.begin(), spec.bits.end(), std::begin(table->bits));
    std::copy(spec.symbols.begin(), spec.symbols.end(), std::begin(table->huffval));
}

// As cjpeg takes it from a BMP: both resolutions given, and positive as the header's signed fields, in
// dots per centimetre, kept to 16 bits as the library's fields are.
void setDensity(jpeg_compress_struct& compressor, PixelsPerMetre density)
{
    if (static_cast<std::int32_t>(density.x) <= 0 || static_cast<std::int32_t>(density.y) <= 0)
        return;
    compressor.density_unit = 2;
    compressor.X_density = static_cast<UINT16>(density.x / 100);
    compressor.Y_density = static_cast<UINT16>(density.y / 100);
}

// --smallest's tables (SmallestQuantTables.h) for `quality`, limited to 8-bit steps as jpeg_set_quality's.
void useSmallestTables(jpeg_compress_struct& compressor, int quality)
{
    const int scale = (jpeg_quality_scaling(quality) * smallestScaleTenths + 5) / 10;
    jpeg_set_linear_quality(&compressor, scale, TRUE);
    jpeg_add_quant_table(&compressor, 0, smallestLumaSteps.data(), scale, TRUE);
}

// One segment: `identifier` then `data`, which together fit in a segment (their source's did).
void writeSegment(jpeg_compress_struct& compressor, int marker, std::string_view identifier,
                  std::span<const std::uint8_t> data)
{
    jpeg_write_m_header(&compressor, marker, static_cast<unsigned>(identifier.size() + data.size()));
    for (const char c : identifier)
        jpeg_write_m_byte(&compressor, static_cast<unsigned char>(c));
    for (const std::uint8_t byte : data)
        jpeg_write_m_byte(&compressor, byte);
}

constexpr std::string_view exifIdentifier{"Exif\0\0", 6};
constexpr std::string_view xmpIdentifier{"http://ns.adobe.com/xap/1.0/\0", 29};

}  // namespace

void writeCarriedMarkers(jpeg_compress_struct& compressor, const ScanlineSource& picture, const JpegSettings& settings)
{
    const CarriedMetadata* metadata = picture.carriedMetadata();
    if (!settings.carryMetadata || metadata == nullptr)
        return;
    if (!metadata->exif.empty())
        writeSegment(compressor, JPEG_APP0 + 1, exifIdentifier, metadata->exif);
    if (!metadata->xmp.empty())
        writeSegment(compressor, JPEG_APP0 + 1, xmpIdentifier, metadata->xmp);
    for (const std::vector<std::uint8_t>& comment : metadata->comments)
        writeSegment(compressor, JPEG_COM, {}, comment);
}

void configureCompressor(jpeg_compress_struct& compressor, const ScanlineSource& picture, std::uint32_t height,
                         const JpegSettings& settings, const PictureTables* tables)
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
    // In cjpeg's order, with -sample before -grayscale: the luma's sampling, then the grey colour space,
    // which replaces the three components with one sampled 1 × 1; the quality; the progressive script
    // made for the components there are.
    compressor.comp_info[0].h_samp_factor = settings.lumaSamplingH;
    compressor.comp_info[0].v_samp_factor = settings.lumaSamplingV;
    if (settings.grayscale)
        jpeg_set_colorspace(&compressor, JCS_GRAYSCALE);
    // The finer luma table is made for the trellis: a build without it rounds with the standard ones.
    if (settings.smallest && QUORVANEL_STRIPE_ENCODER)
        useSmallestTables(compressor, settings.quality);
    else
        jpeg_set_quality(&compressor, settings.quality, TRUE);
    if (settings.progressive)
        jpeg_simple_progression(&compressor);
    if (settings.keepDensity)
        setDensity(compressor, picture.pixelsPerMetre());
    // Tables made for the picture beforehand go in place of the standard ones, coded in one pass; without
    // them the library makes its own, holding the whole picture's coefficients to count them first.
    if (tables != nullptr) {
        for (std::size_t t = 0; t < tables->dc.size(); ++t) {
            if (tables->dc[t].used)
                installTable(compressor.dc_huff_tbl_ptrs[t], tables->dc[t]);
            if (tables->ac[t].used)
                installTable(compressor.ac_huff_tbl_ptrs[t], tables->ac[t]);
        }
    } else if (settings.optimize) {
        compressor.optimize_coding = TRUE;
    }
}

}  // namespace quorvanel
