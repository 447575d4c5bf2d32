// The RLE8/RLE4/RLE24 decoder as a small state machine: each state consumes the bytes of one kind of command
// and names the state that follows. The cursor (x, y) counts from the bottom-left pixel; every write is
// checked against the raster's width and height, so hostile data can only move the cursor, never write
// out of bounds. It does not validate the data or report damage: decoding simply stops.
#include "conversion/bmp/RleDecoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// The second byte of a pair whose first byte is 0.
constexpr std::uint8_t escapeEndOfLine = 0;
constexpr std::uint8_t escapeEndOfBitmap = 1;
constexpr std::uint8_t escapeDelta = 2;

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> encoded, RleFormat format, std::uint32_t width, std::uint32_t height,
            std::span<std::uint8_t> raster, std::size_t stride, ConversionProgress* progress)
            : encoded_(encoded), format_(format), width_(width), height_(height), raster_(raster), stride_(stride),
              pixelBytes_(format == RleFormat::Rle24 ? 3 : 1), progress_(progress)
    { }

    void run()
    {
        State state = State::Pair;
        while (state != State::Done) {
            switch (state) {
            case State::Pair:
                state = readPair();
                break;
            case State::Delta:
                state = moveByDelta();
                break;
            case State::Absolute:
                state = copyAbsoluteRun();
                break;
            case State::Done:
                break;
            }
        }
    }

private:
    enum class State : std::uint8_t {
        Pair,      // expecting a two-byte command
        Delta,     // expecting the two offsets of a delta
        Absolute,  // expecting the indices of an absolute run of absoluteCount_ pixels
        Done,
    };

    State readPair()
    {
        std::uint8_t count = 0;
        std::uint8_t value = 0;
        if (!next(count) || !next(value))
            return State::Done;
        if (count != 0) {
            Pixel pixel{value};
            if (format_ == RleFormat::Rle24 && (!next(pixel[1]) || !next(pixel[2])))
                return State::Done;
            for (unsigned i = 0; i < count; ++i)
                put(format_ == RleFormat::Rle4 ? Pixel{nibble(value, i)} : pixel);
            return State::Pair;
        }
        switch (value) {
        case escapeEndOfLine:
            x_ = 0;
            return moveUp(1);
        case escapeEndOfBitmap:
            return State::Done;
        case escapeDelta:
            return State::Delta;
        default:
            absoluteCount_ = value;
            return State::Absolute;
        }
    }

    State moveByDelta()
    {
        std::uint8_t dx = 0;
        std::uint8_t dy = 0;
        if (!next(dx) || !next(dy))
            return State::Done;
        x_ += dx;
        return moveUp(dy);
    }

    State copyAbsoluteRun()
    {
        const unsigned bytes = format_ == RleFormat::Rle4 ? (absoluteCount_ + 1u) / 2 : absoluteCount_ * pixelBytes_;
        std::uint8_t byte = 0;
        for (unsigned i = 0; i < absoluteCount_; ++i) {
            if (format_ == RleFormat::Rle4) {
                if (i % 2 == 0 && !next(byte))
                    return State::Done;
                put(Pixel{nibble(byte, i)});
                continue;
            }
            Pixel pixel{};
            for (unsigned b = 0; b < pixelBytes_; ++b) {
                if (!next(pixel[b]))
                    return State::Done;
            }
            put(pixel);
        }
        // Runs are padded to a 16-bit boundary. A missing pad byte is harmless: the next read ends decoding.
        if (bytes % 2 != 0)
            next(byte);
        return State::Pair;
    }

    State moveUp(unsigned rows)
    {
        if (progress_) {
            progress_->throwIfStopped();
            progress_->countRows(std::min<std::uint64_t>(rows, height_ - y_));
        }
        y_ += rows;
        return y_ < height_ ? State::Pair : State::Done;
    }

    // The i-th pixel of a byte holding two indices, high nibble first.
    static std::uint8_t nibble(std::uint8_t byte, unsigned i)
    {
        return i % 2 == 0 ? static_cast<std::uint8_t>(byte >> 4) : static_cast<std::uint8_t>(byte & 0x0F);
    }

    bool next(std::uint8_t& byte)
    {
        if (position_ >= encoded_.size())
            return false;
        byte = encoded_[position_++];
        return true;
    }

    // One pixel's bytes: an index, or blue, green and red.
    using Pixel = std::array<std::uint8_t, 3>;

    // Writes one pixel at the cursor and advances it; pixels past the row's end are dropped. y_ is below
    // height_ whenever a state that writes runs (moveUp ends decoding otherwise).
    void put(const Pixel& pixel)
    {
        if (x_ < width_)
            std::copy_n(pixel.begin(), pixelBytes_,
                        raster_.begin() + static_cast<std::ptrdiff_t>(y_ * stride_ + x_ * pixelBytes_));
        ++x_;
    }

    std::span<const std::uint8_t> encoded_;
    std::size_t position_ = 0;
    RleFormat format_;
    std::uint64_t width_;
    std::uint64_t height_;
    std::span<std::uint8_t> raster_;
    std::uint64_t stride_;
    unsigned pixelBytes_;
    ConversionProgress* progress_;
    // x_ grows by at most 255 per byte of input, so it cannot overflow.
    std::uint64_t x_ = 0;
    std::uint64_t y_ = 0;
    unsigned absoluteCount_ = 0;
};

}  // namespace

DecodedRaster decodeRle(std::span<const std::uint8_t> encoded, RleFormat format, std::uint32_t width,
                        std::uint32_t height, ConversionProgress* progress)
{
    const std::uint64_t pixelBytes = format == RleFormat::Rle24 ? 3 : 1;
    const std::uint64_t stride = (pixelBytes * width + 3) / 4 * 4;
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(stride, std::uint64_t{height}, &size) || size > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory();

    DecodedRaster raster{ByteBuffer::zeroed(static_cast<std::size_t>(size), ByteBuffer::Pages::Small),
                         static_cast<std::size_t>(stride)};
    Decoder(encoded, format, width, height, raster.pixels.span(), raster.stride, progress).run();
    return raster;
}

}  // namespace quorvanel
