// Writes the benchmark's pictures: one 8000 × 6000 scene stored in each BMP form the benchmark times
// (24-bit bottom-up and top-down, 8-bit palette, RLE8, 16-bit 5-6-5 bit fields, 32-bit, 32-bit with an
// alpha channel, 24-bit with an embedded colour profile) and as a binary PPM (the plainest input cjpeg
// reads, so that its time is almost all encoding), sixteen 4000 × 3000 scenes for the batch, and a tree
// of 10 000 small pictures for walking folders; and with --huge, when the disk has room, a
// 20000 × 20000 24-bit scene (1.2 GB), written a row at a time. The scene is smooth colour waves with
// fine grain, so that it compresses like a photograph rather than like a flat test card.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/BmpBuilder.h"
#include "tests/support/IccProfile.h"
#include "tests/support/TempDir.h"

namespace {

struct Picture {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgb;  // top row first
};

// One row of the scene, red first, continuing the grain's generator from `state`.
void sceneRow(std::uint32_t width, std::uint32_t height, std::uint32_t y, unsigned seed, std::uint32_t& state,
              std::uint8_t* out)
{
    const double v = static_cast<double>(y) / height;
    for (std::uint32_t x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        state = state * 1664525u + 1013904223u;
        const int grain = static_cast<int>(state >> 28) - 8;
        const double r = 128 + 90 * std::sin(6.1 * u + 3.7 * v + seed) + 30 * std::sin(41 * u * v);
        const double g = 128 + 80 * std::sin(4.3 * v - 2.9 * u + 0.5 * seed) + 35 * std::cos(23 * (u - v));
        const double b = 128 + 85 * std::cos(5.2 * u * u + 7.1 * v) + 25 * std::sin(57 * u + 13 * v);
        for (const double channel : {r, g, b})
            *out++ = static_cast<std::uint8_t>(std::clamp(static_cast<int>(channel) + grain, 0, 255));
    }
}

Picture scene(std::uint32_t width, std::uint32_t height, unsigned seed)
{
    Picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint32_t y = 0; y < height; ++y)
        sceneRow(width, height, y, seed, state, picture.rgb.data() + std::size_t{y} * width * 3);
    return picture;
}

// A 24-bit bottom-up BMP of the scene, too large to hold: the header, then each row as it is made,
// bottom row first (the grain therefore runs upwards here).
bool writeHugeBmp24(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    const std::size_t stride = (std::size_t{width} * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = std::uint64_t{stride} * height;
    const auto header = quorvanel::BmpBuilder()
                            .size(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))
                            .sizeImage(static_cast<std::uint32_t>(pixelBytes))
                            .fileSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(54 + pixelBytes, UINT32_MAX)))
                            .pixelsPerMetre(0, 0)
                            .build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
    std::vector<std::uint8_t> stored(stride, 0);
    std::uint32_t state = 7;
    for (std::uint32_t y = height; y-- > 0;) {
        sceneRow(width, height, y, 7, state, rgb.data());
        for (std::size_t x = 0; x < width; ++x) {
            stored[3 * x] = rgb[3 * x + 2];
            stored[3 * x + 1] = rgb[3 * x + 1];
            stored[3 * x + 2] = rgb[3 * x];
        }
        out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    }
    return static_cast<bool>(out);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

enum class Form { Bgr24, Bgr24TopDown, Palette8, Rle8, Bitfields565, Bgrx32, Bgra32Alpha, Bgr24Profile };

std::uint8_t paletteIndex(const std::uint8_t* rgb)
{
    return static_cast<std::uint8_t>((rgb[0] & 0xE0) | (rgb[1] & 0xE0) >> 3 | rgb[2] >> 6);
}

// One row of 8-bit indices as RLE8: repeated runs encoded, the rest in absolute runs.
void encodeRle8Row(const std::vector<std::uint8_t>& row, std::vector<std::uint8_t>& out)
{
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t run = 1;
        while (x + run < row.size() && run < 255 && row[x + run] == row[x])
            ++run;
        if (run >= 3 || row.size() - x < 3) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        std::size_t literal = 0;
        while (x + literal < row.size() && literal < 255 &&
               !(x + literal + 2 < row.size() && row[x + literal] == row[x + literal + 1] &&
                 row[x + literal] == row[x + literal + 2]))
            ++literal;
        if (literal < 3) {
            out.push_back(1);
            out.push_back(row[x]);
            ++x;
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(literal));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(x),
                   row.begin() + static_cast<std::ptrdiff_t>(x + literal));
        if (literal % 2)
            out.push_back(0);
        x += literal;
    }
    out.push_back(0);  // end of line
    out.push_back(0);
}

constexpr unsigned treePictures = 10000;

void writeBmp(const std::string& path, const Picture& picture, Form form)
{
    const std::uint32_t bits = form == Form::Palette8 || form == Form::Rle8        ? 8
                               : form == Form::Bitfields565                        ? 16
                               : form == Form::Bgrx32 || form == Form::Bgra32Alpha ? 32
                                                                                   : 24;
    const std::size_t stride = (std::size_t{bits} * picture.width + 31) / 32 * 4;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> indices(picture.width);
    for (std::uint32_t i = 0; i < picture.height; ++i) {
        const std::uint32_t y = form == Form::Bgr24TopDown ? i : picture.height - 1 - i;
        const std::uint8_t* rgb = picture.rgb.data() + std::size_t{y} * picture.width * 3;
        const std::size_t rowStart = pixels.size();
        for (std::uint32_t x = 0; x < picture.width; ++x, rgb += 3) {
            switch (form) {
            case Form::Bgr24:
            case Form::Bgr24TopDown:
            case Form::Bgr24Profile:
                pixels.insert(pixels.end(), {rgb[2], rgb[1], rgb[0]});
                break;
            case Form::Bgrx32:
                pixels.insert(pixels.end(), {rgb[2], rgb[1], rgb[0], 0});
                break;
            case Form::Bgra32Alpha:
                // Opaque but for a band of changing transparency, as round an icon's edges.
                pixels.insert(pixels.end(),
                              {rgb[2], rgb[1], rgb[0], static_cast<std::uint8_t>(x % 512 < 256 ? 255 : x % 256)});
                break;
            case Form::Bitfields565:
                put16(pixels, (rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
                break;
            case Form::Palette8:
            case Form::Rle8:
                indices[x] = paletteIndex(rgb);
                if (form == Form::Palette8)
                    pixels.push_back(indices[x]);
                break;
            }
        }
        if (form == Form::Rle8)
            encodeRle8Row(indices, pixels);
        else
            pixels.resize(rowStart + stride, 0);
    }
    if (form == Form::Rle8) {
        pixels.push_back(0);  // end of bitmap
        pixels.push_back(1);
    }

    std::vector<std::uint32_t> palette;
    if (bits == 8) {
        for (std::uint32_t i = 0; i < 256; ++i)
            palette.push_back((i >> 5) * 255 / 7 << 16 | (i >> 2 & 7) * 255 / 7 << 8 | (i & 3) * 255 / 3);
    }
    using quorvanel::BmpBuilder;
    BmpBuilder bmp;
    bmp.size(static_cast<std::int32_t>(picture.width), form == Form::Bgr24TopDown
                                                           ? -static_cast<std::int32_t>(picture.height)
                                                           : static_cast<std::int32_t>(picture.height))
        .bits(static_cast<std::uint16_t>(bits))
        .palette(std::move(palette))
        .clrUsed(0)
        .pixelsPerMetre(0, 0)  // no resolution, so that cjpeg writes the same JFIF header as we do
        .pixels(std::move(pixels));
    if (form == Form::Rle8)
        bmp.compression(BmpBuilder::BI_RLE8);
    if (form == Form::Bitfields565)
        bmp.compression(BmpBuilder::BI_BITFIELDS).masks(0xF800, 0x07E0, 0x001F);
    if (form == Form::Bgra32Alpha)
        bmp.headerSize(124).compression(BmpBuilder::BI_BITFIELDS).masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    if (form == Form::Bgr24Profile)
        bmp.headerSize(124)
            .colourSpace(BmpBuilder::PROFILE_EMBEDDED)
            .profile(quorvanel::test::swappedRedGreenProfile());
    quorvanel::test::writeFileBytes(path, bmp.build());
}

// A binary PPM: "P6", the size and the largest sample value, then the rows top-down, red first.
void writePpm(const std::string& path, const Picture& picture)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
}

// A tree of many small pictures, as an archive of thumbnails or icons holds them: 10 × 10 folders
// (tree/0/0 to tree/9/9) of 100 pictures of 64 × 48 each.
void writeTree(const std::filesystem::path& tree)
{
    for (unsigned i = 0; i < treePictures; ++i) {
        const std::filesystem::path folder = tree / std::to_string(i / 1000) / std::to_string(i / 100 % 10);
        std::filesystem::create_directories(folder);
        char name[16];
        std::snprintf(name, sizeof name, "%02u.bmp", i % 100);
        writeBmp(folder / name, scene(64, 48, i), Form::Bgr24);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool hugeOnly = argc == 3 && std::string(argv[1]) == "--huge";
    if (argc != 2 && !hugeOnly) {
        std::fprintf(stderr, "usage: make_pictures [--huge] FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[argc - 1];
    std::filesystem::create_directories(folder / "batch");
    if (hugeOnly) {
        // The huge picture, with room to spare for its JPEGs and the other pictures' work.
        constexpr std::uint32_t huge = 20000;
        constexpr std::uintmax_t hugeBytes = std::uintmax_t{huge} * huge * 3;
        if (std::filesystem::space(folder).available < 3 * hugeBytes) {
            std::fprintf(stderr, "make_pictures: no room for the %u x %u picture\n", huge, huge);
            return 0;
        }
        return writeHugeBmp24(folder / "huge24.bmp", huge, huge) ? 0 : 1;
    }

    const Picture big = scene(8000, 6000, 1);
    writeBmp(folder / "big24.bmp", big, Form::Bgr24);
    writeBmp(folder / "big24-topdown.bmp", big, Form::Bgr24TopDown);
    writeBmp(folder / "big8.bmp", big, Form::Palette8);
    writeBmp(folder / "big8-rle.bmp", big, Form::Rle8);
    writeBmp(folder / "big16-565.bmp", big, Form::Bitfields565);
    writeBmp(folder / "big32.bmp", big, Form::Bgrx32);
    writeBmp(folder / "big32-alpha.bmp", big, Form::Bgra32Alpha);
    writeBmp(folder / "big24-profile.bmp", big, Form::Bgr24Profile);
    writePpm(folder / "big24.ppm", big);
    for (unsigned i = 1; i <= 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02u.bmp", i);
        writeBmp(folder / "batch" / name, scene(4000, 3000, i + 1), Form::Bgr24);
    }
    writeTree(folder / "tree");
    return 0;
}
