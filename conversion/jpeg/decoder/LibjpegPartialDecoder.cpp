// The library's session for a reduced or cropped decoding, in one function that owns the setjmp (see
// LibjpegDecoder.cpp for why): the state it works on lives in a struct of the caller's.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "conversion/jpeg/LibjpegShared.h"
#include "conversion/jpeg/decoder/LibjpegSource.h"
#include "conversion/jpeg/decoder/PartialJpegDecoding.h"
#include "conversion/jpeg/decoder/ScanLimit.h"

namespace quorvanel {
namespace {

// What is decoded: an area at full size, or the whole picture reduced to at least a size.
struct PartialRequest {
    bool cropped = false;
    JpegArea area;
    std::uint32_t atLeastWidth = 0;
    std::uint32_t atLeastHeight = 0;
};

struct PartialDecoding {
    jpeg_decompress_struct decompressor{};
    ErrorManager errors;
    SourceReader source;
    ScanLimit scans;
    bool created = false;
    PartialRequest request;  // its area limited to the picture once the header is read
    const ConversionProgress* progress = nullptr;
    bool stopped = false;
    DecodedArea* out = nullptr;

    PartialDecoding() = default;
    PartialDecoding(const PartialDecoding&) = delete;
    PartialDecoding& operator=(const PartialDecoding&) = delete;
    ~PartialDecoding()
    {
        if (created)
            jpeg_destroy_decompress(&decompressor);
    }
};

void limitArea(JpegArea& area, std::uint32_t width, std::uint32_t height)
{
    area.left = std::min(area.left, width);
    area.top = std::min(area.top, height);
    area.width = std::min(area.width, width - area.left);
    area.height = std::min(area.height, height - area.top);
}

// Reads the rows of `state.out`, one library row at a time into the output (cropped: into a row of the
// library's width, then the area's columns). Returns false when the library jumped out.
bool runPartialDecoding(PartialDecoding& state)
{
    if (setjmp(state.errors.jump) != 0)
        return false;
    jpeg_decompress_struct& decompressor = state.decompressor;
    jpeg_create_decompress(&decompressor);
    state.created = true;
    decompressor.src = &state.source.library;
    limitScans(decompressor, state.scans);
    jpeg_read_header(&decompressor, TRUE);
    if (decompressor.jpeg_color_space == JCS_CMYK || decompressor.jpeg_color_space == JCS_YCCK)
        ERREXIT(&decompressor, JERR_CONVERSION_NOTIMPL);
    decompressor.out_color_space = JCS_EXT_BGR;
    if (state.request.cropped) {
        limitArea(state.request.area, decompressor.image_width, decompressor.image_height);
    } else {
        decompressor.scale_num = reducedJpegEighths(decompressor.image_width, decompressor.image_height,
                                                    state.request.atLeastWidth, state.request.atLeastHeight);
        decompressor.scale_denom = 8;
        // A reduced picture is for looking at: plain chroma replication, which the library merges with
        // the colour conversion, costs far less than smoothing and shows no difference at that size. At
        // full size the pixels stay those of the whole decoding.
        decompressor.do_fancy_upsampling = decompressor.scale_num < 8 ? FALSE : TRUE;
    }
    jpeg_start_decompress(&decompressor);

    JDIMENSION columnsLeft = 0;  // of the library's rows, left of the area
    std::uint32_t rows = decompressor.output_height;
    if (state.request.cropped) {
        // The library smooths chroma across a cropped row's ends as across the picture's: one pixel more
        // each side (the library widens the crop to whole MCUs anyway) keeps the area's pixels those of
        // the whole row.
        JDIMENSION left = state.request.area.left > 0 ? state.request.area.left - 1 : 0;
        JDIMENSION width = std::min<JDIMENSION>(decompressor.output_width - left,
                                                state.request.area.left - left + state.request.area.width + 1);
        width = std::max<JDIMENSION>(1, width);
        jpeg_crop_scanline(&decompressor, &left, &width);
        columnsLeft = state.request.area.left - left;
        if (state.request.area.top > 0)
            jpeg_skip_scanlines(&decompressor, state.request.area.top);
        rows = state.request.area.height;
    }
    const std::uint32_t width = state.request.cropped ? state.request.area.width : decompressor.output_width;
    const std::size_t rowBytes = std::size_t{width} * 3;
    state.out->width = width;
    state.out->height = rows;
    state.out->bgr = ByteBuffer::tryUninitialised(rowBytes * rows);
    // The library's row, freed with the decompressor; it jumps out when it cannot have it.
    JSAMPARRAY libraryRow = (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor),
                                                              JPOOL_IMAGE, decompressor.output_width * 3, 1);
    if (state.out->bgr.data() == nullptr && rowBytes * rows > 0)
        ERREXIT1(&decompressor, JERR_OUT_OF_MEMORY, 0);
    for (std::uint32_t y = 0; y < rows; ++y) {
        if (state.progress && state.progress->stopRequested()) {
            state.stopped = true;
            return true;
        }
        jpeg_read_scanlines(&decompressor, libraryRow, 1);
        std::memcpy(state.out->bgr.data() + rowBytes * y, libraryRow[0] + std::size_t{columnsLeft} * 3, rowBytes);
    }
    // The rest of the file is not wanted: the session ends here.
    jpeg_abort_decompress(&decompressor);
    return true;
}

Failure decodePartially(std::span<const std::uint8_t> file, const PartialRequest& request, DecodedArea& out,
                        const ConversionProgress* progress) noexcept
{
    const BorrowedBytes bytes(file);
    PartialDecoding state;
    state.request = request;
    state.progress = progress;
    state.out = &out;
    installErrorManager(state.errors);
    state.decompressor.err = &state.errors.library;
    prepareSourceReader(state.source, bytes);
    if (!runPartialDecoding(state))
        return {Failure::Kind::JpegError, state.errors.messageCode, state.errors.message};
    if (state.stopped)
        return {Failure::Kind::ReadError, 0};
    return {};
}

}  // namespace

unsigned reducedJpegEighths(std::uint32_t width, std::uint32_t height, std::uint32_t atLeastWidth,
                            std::uint32_t atLeastHeight) noexcept
{
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        // The library rounds a scaled side up.
        const std::uint64_t scaledWidth = (std::uint64_t{width} * eighths + 7) / 8;
        const std::uint64_t scaledHeight = (std::uint64_t{height} * eighths + 7) / 8;
        if (scaledWidth >= std::min(width, atLeastWidth) && scaledHeight >= std::min(height, atLeastHeight))
            return eighths;
    }
    return 8;
}

Failure decodeJpegReduced(std::span<const std::uint8_t> file, std::uint32_t atLeastWidth, std::uint32_t atLeastHeight,
                          DecodedArea& out, const ConversionProgress* progress) noexcept
{
    return decodePartially(file, {false, {}, atLeastWidth, atLeastHeight}, out, progress);
}

Failure decodeJpegArea(std::span<const std::uint8_t> file, JpegArea area, DecodedArea& out,
                       const ConversionProgress* progress) noexcept
{
    return decodePartially(file, {true, area, 0, 0}, out, progress);
}

}  // namespace quorvanel
