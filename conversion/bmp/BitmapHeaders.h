// The headers at the front of a BMP file, read into the fields the reader uses under the format's own
// names: the file header (or the OS/2 bitmap array's first entry, or none for a packed DIB), then the
// information header in any of its forms, widened to the largest with the fields it lacks as 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "conversion/bmp/LittleEndianReader.h"

namespace quorvanel {

// How a BMP file begins.
enum class FileFraming : std::uint8_t {
    FileHeader,          // a .bmp: "BM" (or an OS/2 "BA" array), then the information header
    FileHeaderOrPacked,  // a .dib: the same, or a packed DIB starting with the information header's size
};

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;  // OS/2: BCA_HUFFMAN1D
inline constexpr std::uint32_t BI_JPEG = 4;       // OS/2: BCA_RLE24
inline constexpr std::uint32_t BI_PNG = 5;
inline constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

inline constexpr std::uint32_t LCS_sRGB = 0x73524742;                 // 'sRGB'
inline constexpr std::uint32_t LCS_WINDOWS_COLOR_SPACE = 0x57696E20;  // 'Win '
inline constexpr std::uint32_t PROFILE_LINKED = 0x4C494E4B;           // 'LINK'
inline constexpr std::uint32_t PROFILE_EMBEDDED = 0x4D424544;         // 'MBED'

// Which family of the format an information header's size belongs to. 12 is the core header of
// Windows 2 and OS/2 1.x; OS/2 2.x headers take any size from 16 to 64; Windows has 40, 52 and 56 among
// those (so they may be either) and its V4 and V5 headers of 108 and 124 beyond. The compression values
// 3 and 4 mean different things to the two families, told apart by the bit count.
enum class HeaderFamily : std::uint8_t { Core, Os2, Os2OrWindows, Windows };

struct BitmapHeaders {
    std::optional<std::uint32_t> bfOffBits;  // none in a packed DIB
    std::size_t infoHeaderStart = 0;         // the information header's offset in the file
    HeaderFamily family = HeaderFamily::Windows;
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::uint32_t biXPelsPerMeter = 0;  // the resolution, 0 when not given (core headers have none)
    std::uint32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::array<std::uint32_t, 4> headerMasks{};  // red, green, blue, alpha: the first masksInHeader
    unsigned masksInHeader = 0;
    std::uint32_t bV5CSType = 0;
    std::uint32_t bV5ProfileData = 0;  // from the start of the information header
    std::uint32_t bV5ProfileSize = 0;

    [[nodiscard]] bool core() const { return family == HeaderFamily::Core; }
};

// Reads the headers and steps `file` past them. Throws EReadError when the file ends inside them and
// EInvalidGraphic for a signature or a header size that is none of the format's.
[[nodiscard]] BitmapHeaders readBitmapHeaders(LittleEndianReader& file, FileFraming framing);

}  // namespace quorvanel
