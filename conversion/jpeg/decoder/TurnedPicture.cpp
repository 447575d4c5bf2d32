#include "conversion/jpeg/decoder/TurnedPicture.h"

#include <algorithm>
#include <cstring>

namespace quorvanel {
namespace {

// Stored rows are decoded a band at a time and placed together: a band's pixels of one stored column
// land side by side in one shown row, so the scattered writes of a quarter turn fill whole cache lines.
constexpr std::uint32_t bandRows = 16;

struct Placement {
    Orientation orientation;
    std::uint32_t width;   // stored
    std::uint32_t height;  // stored
    std::uint8_t* shown;   // the raster as shown, top row first

    // Places stored rows `firstRow` on, `count` of them, held one after the other in `band`.
    void place(const std::uint8_t* band, std::uint32_t firstRow, std::uint32_t count) const noexcept
    {
        const std::size_t storedStride = std::size_t{width} * 3;
        if (!exchangesSides(orientation)) {
            for (std::uint32_t t = 0; t < count; ++t)
                placeRow(band + storedStride * t, firstRow + t);
            return;
        }
        // Shown rows are height pixels wide; stored row y is shown column `column(y)`, stored column x
        // shown row `row(x)`.
        const std::size_t shownStride = std::size_t{height} * 3;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* shownRow = shown + shownStride * shownRowOfColumn(x);
            for (std::uint32_t t = 0; t < count; ++t)
                std::memcpy(shownRow + std::size_t{3} * shownColumnOfRow(firstRow + t), band + storedStride * t + 3 * x,
                            3);
        }
    }

private:
    // Half turned or upside down: whole rows, bottom up, mirrored for the half turn.
    void placeRow(const std::uint8_t* stored, std::uint32_t y) const noexcept
    {
        std::uint8_t* row = shown + std::size_t{width} * 3 * (height - 1 - y);
        if (orientation == Orientation::MirroredUpsideDown) {
            std::memcpy(row, stored, std::size_t{width} * 3);
            return;
        }
        for (std::uint32_t x = 0; x < width; ++x)
            std::memcpy(row + std::size_t{3} * (width - 1 - x), stored + std::size_t{3} * x, 3);
    }

    [[nodiscard]] std::uint32_t shownRowOfColumn(std::uint32_t x) const noexcept
    {
        const bool fromTheRight =
            orientation == Orientation::Transversed || orientation == Orientation::TurnedAnticlockwise;
        return fromTheRight ? width - 1 - x : x;
    }
    [[nodiscard]] std::uint32_t shownColumnOfRow(std::uint32_t y) const noexcept
    {
        const bool fromTheBottom =
            orientation == Orientation::TurnedClockwise || orientation == Orientation::Transversed;
        return fromTheBottom ? height - 1 - y : y;
    }
};

}  // namespace

Failure decodeTurned(JpegDecoder& decoder, Orientation orientation, DecodedPicture& out,
                     ConversionProgress* progress) noexcept
{
    if (const Failure status = decoder.start(); status)
        return status;
    const std::uint32_t width = decoder.width();
    const std::uint32_t height = decoder.height();
    const std::size_t rowBytes = std::size_t{width} * 3;
    out.width = exchangesSides(orientation) ? height : width;
    out.height = exchangesSides(orientation) ? width : height;
    out.bgr = ByteBuffer::tryUninitialised(rowBytes * height);
    ByteBuffer band = ByteBuffer::tryUninitialised(rowBytes * bandRows, ByteBuffer::Pages::Small);
    if (out.bgr.data() == nullptr || band.data() == nullptr)
        return {Failure::Kind::OutOfMemory, 0};
    const Placement placement{orientation, width, height, out.bgr.data()};
    for (std::uint32_t firstRow = 0; firstRow < height; firstRow += bandRows) {
        const std::uint32_t count = std::min(bandRows, height - firstRow);
        for (std::uint32_t t = 0; t < count; ++t) {
            if (progress && progress->stopRequested())
                return {Failure::Kind::ReadError, 0};
            if (const Failure status = decoder.readRow(band.data() + rowBytes * t); status)
                return status;
            if (progress)
                progress->countRows();
        }
        placement.place(band.data(), firstRow, count);
    }
    return decoder.finish();
}

}  // namespace quorvanel
