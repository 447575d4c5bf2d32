// The file header is one of three things. "BM" starts a bitmap file. "BA" starts an OS/2 bitmap array:
// a 14-byte array header (size, offset of the next entry, display size) and then its first bitmap's own
// file header, whose offsets count from the start of the file like a lone bitmap's; only that first
// bitmap is read, and it must be a bitmap ("BM"), not an icon or pointer. A packed DIB (a .dib as the
// clipboard writes it) has no file header at all and starts with the information header's size.
//
// Information headers are read whole, whatever size they claim, and only the first 124 bytes (the V5
// header) hold fields the reader uses; a shorter OS/2 2.x header simply leaves the later fields 0. The
// masks sit at bytes 40 to 55 of Windows headers from 52 bytes on (alpha from 56); the OS/2 headers
// keep other fields there.
#include "conversion/bmp/BitmapHeaders.h"

#include <algorithm>
#include <array>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

constexpr std::uint16_t bitmapSignature = 'B' | 'M' << 8;
constexpr std::uint16_t bitmapArraySignature = 'B' | 'A' << 8;
constexpr std::size_t fileHeaderSize = 14;
constexpr std::size_t arrayHeaderSize = 14;
constexpr std::uint32_t coreHeaderSize = 12;
constexpr std::uint32_t smallestOs2HeaderSize = 16;
constexpr std::uint32_t largestOs2HeaderSize = 64;
constexpr std::size_t v5HeaderSize = 124;

HeaderFamily familyOf(std::uint32_t biSize)
{
    if (biSize == coreHeaderSize)
        return HeaderFamily::Core;
    if (biSize == 40 || biSize == 52 || biSize == 56)
        return HeaderFamily::Os2OrWindows;
    if (biSize >= smallestOs2HeaderSize && biSize <= largestOs2HeaderSize)
        return HeaderFamily::Os2;
    if (biSize > largestOs2HeaderSize)
        return HeaderFamily::Windows;
    throw EInvalidGraphic::invalidBitmap();
}

// How many of the four masks a header of this size holds at bytes 40 on.
unsigned masksHeld(HeaderFamily family, std::uint32_t biSize)
{
    if (family == HeaderFamily::Core || family == HeaderFamily::Os2 || biSize < 52)
        return 0;
    return biSize < 56 ? 3 : 4;
}

// Returns bfOffBits; throws for any signature but "BM".
std::uint32_t readFileHeader(LittleEndianReader& file)
{
    LittleEndianReader header = file.slice(fileHeaderSize);
    const std::uint16_t bfType = header.u16();
    header.skip(8);  // bfSize, bfReserved1, bfReserved2: the buffer's size is what counts
    const std::uint32_t bfOffBits = header.u32();
    if (bfType != bitmapSignature)
        throw EInvalidGraphic::invalidBitmap();
    return bfOffBits;
}

std::uint16_t peekSignature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() < 2 ? 0 : static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

BitmapHeaders readBitmapHeaders(LittleEndianReader& file, FileFraming framing)
{
    BitmapHeaders headers;
    const std::uint16_t signature = peekSignature(file.remaining());
    if (framing == FileFraming::FileHeader || signature == bitmapSignature || signature == bitmapArraySignature) {
        if (signature == bitmapArraySignature && file.remaining().size() >= arrayHeaderSize)
            file.skip(arrayHeaderSize);  // usType, cbSize, offNext, cxDisplay, cyDisplay
        headers.bfOffBits = readFileHeader(file);
    }

    headers.infoHeaderStart = file.position();
    headers.biSize = file.u32();
    headers.family = familyOf(headers.biSize);
    if (headers.core()) {
        // The core header's width and height are unsigned 16-bit, so its pictures are always bottom-up.
        LittleEndianReader header = file.slice(coreHeaderSize - 4);
        headers.biWidth = header.u16();
        headers.biHeight = header.u16();
        headers.biPlanes = header.u16();
        headers.biBitCount = header.u16();
        return headers;
    }

    // The header as the file holds it, then zeros up to the V5 header's size.
    const auto stored = file.slice(std::uint64_t{headers.biSize} - 4).remaining();
    std::array<std::uint8_t, v5HeaderSize - 4> widened{};
    std::copy_n(stored.begin(), std::min(stored.size(), widened.size()), widened.begin());
    LittleEndianReader header(widened);
    headers.biWidth = header.i32();
    headers.biHeight = header.i32();
    headers.biPlanes = header.u16();
    headers.biBitCount = header.u16();
    headers.biCompression = header.u32();
    headers.biSizeImage = header.u32();
    // Only ever the JFIF density, and that when asked for: the pixels are kept as stored.
    headers.biXPelsPerMeter = header.u32();
    headers.biYPelsPerMeter = header.u32();
    headers.biClrUsed = header.u32();
    header.skip(4);  // biClrImportant
    for (auto& mask : headers.headerMasks)
        mask = header.u32();
    headers.masksInHeader = masksHeld(headers.family, headers.biSize);
    std::fill(headers.headerMasks.begin() + headers.masksInHeader, headers.headerMasks.end(), 0u);
    headers.bV5CSType = header.u32();
    header.skip(36 + 12 + 4);  // bV5Endpoints, bV5GammaRed/Green/Blue, bV5Intent
    headers.bV5ProfileData = header.u32();
    headers.bV5ProfileSize = header.u32();
    if (headers.family != HeaderFamily::Windows) {
        // The OS/2 fields at these places (units, recording, sizes, colour encoding) are not colour spaces.
        headers.bV5CSType = 0;
        headers.bV5ProfileData = 0;
        headers.bV5ProfileSize = 0;
    }
    return headers;
}

}  // namespace quorvanel
