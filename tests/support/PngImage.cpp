// Decodes PNG files with libpng for the tests. libpng reports errors by longjmp, so everything that
// outlives a jump (libpng's state, the error text, the row pointers) belongs to the caller of the function
// that calls setjmp, and that function keeps only plain values of its own. Failure becomes an exception
// once libpng's state has been released.
#include "tests/support/PngImage.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <vector>

namespace quorvanel {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Where libpng's error text goes before it jumps back.
struct ErrorText {
    char text[256] = "";
};

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{ }

// libpng's read state for one file and what the reading needs besides the picture.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ErrorText error;
    std::vector<png_bytep> rows;

    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    ~ReadState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Fills `image`; returns false with `state.error` set when libpng gives up.
bool decode(std::FILE* file, PngImage& image, ReadState& state)
{
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.error, onError, onWarning);
    if (state.png == nullptr)
        return false;
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr)
        return false;
    if (setjmp(png_jmpbuf(state.png)))
        return false;

    png_init_io(state.png, file);
    png_read_info(state.png, state.info);
    const png_byte colourType = png_get_color_type(state.png, state.info);
    if (png_get_bit_depth(state.png, state.info) == 16)
        png_set_strip_16(state.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state.png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_expand_gray_1_2_4_to_8(state.png);
        png_set_gray_to_rgb(state.png);
    }
    png_set_strip_alpha(state.png);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);

    image.width = png_get_image_width(state.png, state.info);
    image.height = png_get_image_height(state.png, state.info);
    const std::size_t rowBytes = png_get_rowbytes(state.png, state.info);
    if (rowBytes != std::size_t{image.width} * 3) {
        std::snprintf(state.error.text, sizeof state.error.text, "unexpected row length after conversion to RGB");
        return false;
    }
    image.rgb.assign(rowBytes * image.height, 0);
    state.rows.resize(image.height);
    for (std::size_t y = 0; y < state.rows.size(); ++y)
        state.rows[y] = image.rgb.data() + y * rowBytes;
    png_read_image(state.png, state.rows.data());
    png_read_end(state.png, nullptr);
    return true;
}

}  // namespace

PngImage readPng(const std::string& path)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw std::runtime_error("cannot open " + path);
    PngImage image;
    ReadState state;
    if (!decode(file.get(), image, state))
        throw std::runtime_error("cannot read PNG " + path + ": " + state.error.text);
    return image;
}

std::vector<std::uint8_t> encodePng(std::uint32_t width, std::uint32_t height, bool alpha,
                                    const std::vector<std::uint8_t>& pixels)
{
    // The simplified writing interface reports failure by return value: no longjmp to guard against.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0)
        throw std::runtime_error(std::string("cannot size the PNG: ") + image.message);
    std::vector<std::uint8_t> png(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr) == 0)
        throw std::runtime_error(std::string("cannot write the PNG: ") + image.message);
    png.resize(size);
    return png;
}

}  // namespace quorvanel
