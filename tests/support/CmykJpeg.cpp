// The fixtures are made and read by this file alone, so a libjpeg error means the test itself is broken:
// the error exit ends the process (nothing may unwind through libjpeg's frames).
#include "tests/support/CmykJpeg.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace quorvanel::test {
namespace {

[[noreturn]] void fail(j_common_ptr session)
{
    char text[JMSG_LENGTH_MAX];
    (*session->err->format_message)(session, text);
    std::fprintf(stderr, "libjpeg failed on a CMYK fixture: %s\n", text);
    std::abort();
}

}  // namespace

std::vector<std::uint8_t> cmykJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& cmyk,
                                   InkSpace space)
{
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    errors.error_exit = fail;
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = width;
    compressor.image_height = height;
    compressor.input_components = 4;
    compressor.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&compressor);
    jpeg_set_colorspace(&compressor, space == InkSpace::Cmyk ? JCS_CMYK : JCS_YCCK);
    jpeg_set_quality(&compressor, 90, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + std::size_t{compressor.next_scanline} * width * 4);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

std::vector<std::uint8_t> decodedCmyk(const std::vector<std::uint8_t>& jpeg)
{
    jpeg_decompress_struct decompressor{};
    jpeg_error_mgr errors{};
    decompressor.err = jpeg_std_error(&errors);
    errors.error_exit = fail;
    jpeg_create_decompress(&decompressor);
    jpeg_mem_src(&decompressor, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&decompressor, TRUE);
    decompressor.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&decompressor);
    std::vector<std::uint8_t> cmyk(std::size_t{decompressor.output_width} * decompressor.output_height * 4);
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = cmyk.data() + std::size_t{decompressor.output_scanline} * decompressor.output_width * 4;
        jpeg_read_scanlines(&decompressor, &row, 1);
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return cmyk;
}

}  // namespace quorvanel::test
