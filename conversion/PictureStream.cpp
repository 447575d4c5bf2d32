#include "conversion/PictureStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "conversion/bmp/BitmapReader.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

// What has been read so far, in a buffer that grows as bytes arrive (never ahead of them by more than
// it doubles).
class StreamBytes {
public:
    explicit StreamBytes(std::istream& in) : in_(in) { }

    // Reads until `total` bytes are held or the stream ends. False when it ended first. The buffer
    // doubles as it fills, or, for a stream read to its end, grows by an eighth: a block that large is a
    // mapping of its own, moved rather than copied, so the address space stays close to what is held.
    bool readUpTo(std::uint64_t total, bool byEighths = false)
    {
        constexpr std::size_t firstBlock = std::size_t{64} << 10;
        while (held_ < total && !ended_) {
            if (held_ == buffer_.size()) {
                const std::size_t grown = buffer_.size() == 0 ? firstBlock
                                          : byEighths         ? buffer_.size() + buffer_.size() / 8
                                                              : buffer_.size() * 2;
                if (grown < buffer_.size() || !buffer_.tryResize(grown))
                    throw EOutOfMemory();
            }
            const std::uint64_t wanted = std::min<std::uint64_t>(total - held_, buffer_.size() - held_);
            in_.read(reinterpret_cast<char*>(buffer_.data() + held_), static_cast<std::streamsize>(wanted));
            held_ += static_cast<std::size_t>(in_.gcount());
            if (in_.bad())
                throw withCause(EReadError(), "standard input");
            ended_ = in_.eof();
        }
        return held_ >= total;
    }

    [[nodiscard]] std::span<const std::uint8_t> held() const { return buffer_.span().first(held_); }
    [[nodiscard]] bool ended() const { return ended_; }

    [[nodiscard]] std::shared_ptr<const ByteSource> source() &&
    {
        (void)buffer_.tryResize(held_);  // shrinks
        return std::make_shared<const MemorySource>(std::move(buffer_));
    }

private:
    std::istream& in_;
    ByteBuffer buffer_;
    std::size_t held_ = 0;
    bool ended_ = false;
};

// The size of a stream whose end is not yet known (a bitmap's headers are read against it): larger than
// any extent they can give, small enough that no sum of them overflows.
constexpr std::uint64_t notYetKnownSize = std::uint64_t{1} << 62;

// A JPEG on a stream, read as its decoder asks for it: only the bytes not yet handed over to it are held
// (and, while the decoder checks that the stream holds as much as a large picture claims, those up to
// there). Its size is known at its end; until then it is one no stream reaches.
class StreamedJpeg final : public ByteSource {
public:
    StreamedJpeg(std::istream& in, std::span<const std::uint8_t> first) : in_(in), held_(first.begin(), first.end()) { }

    std::uint64_t size() const noexcept override
    {
        const std::lock_guard lock(lock_);
        return ended_ ? start_ + held_.size() - front_ : notYetKnownSize;
    }

    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override
    {
        const std::lock_guard lock(lock_);
        if (offset < start_ || !readUpTo(offset + into.size()))
            return false;
        std::memcpy(into.data(), held_.data() + front_ + (offset - start_), into.size());
        return true;
    }

    bool rereadable() const noexcept override { return false; }

    bool holds(std::uint64_t bytes) const noexcept override
    {
        const std::lock_guard lock(lock_);
        return readUpTo(bytes);
    }

    void forget(std::uint64_t offset) const noexcept override
    {
        const std::lock_guard lock(lock_);
        const std::uint64_t end = start_ + held_.size() - front_;
        const std::uint64_t dropped = std::min(offset, end) - std::min(offset, start_);
        front_ += static_cast<std::size_t>(dropped);
        start_ += dropped;
        // Moved down once the dropped part is most of the buffer, so each byte moves about once.
        if (front_ > held_.size() / 2) {
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(front_));
            front_ = 0;
        }
    }

private:
    // Reads until the bytes up to offset `end` are held or the stream ends (or fails, or memory runs out).
    bool readUpTo(std::uint64_t end) const noexcept
    {
        constexpr std::size_t block = std::size_t{64} << 10;
        try {
            while (start_ + held_.size() - front_ < end && !ended_) {
                const std::size_t before = held_.size();
                held_.resize(before + block);
                in_.read(reinterpret_cast<char*>(held_.data() + before), static_cast<std::streamsize>(block));
                held_.resize(before + static_cast<std::size_t>(in_.gcount()));
                ended_ = in_.eof() || in_.fail();
            }
        } catch (...) {
            ended_ = true;  // out of memory, or a stream set to throw: the picture ends here
        }
        return start_ + held_.size() - front_ >= end;
    }

    std::istream& in_;
    mutable std::mutex lock_;
    mutable std::vector<std::uint8_t> held_;  // from front_ on: the bytes from offset start_ on
    mutable std::size_t front_ = 0;
    mutable std::uint64_t start_ = 0;
    mutable bool ended_ = false;
};

// How far a coded picture's data may reach when its headers give no size: more than any coding of its
// pixels takes (a run pair, or four bytes of RLE24, for every pixel, an end of line for every row) or a
// stream inside it of eight bytes a pixel, and the file's first 64 KiB besides.
std::uint64_t mostCodedBytes(const BitmapLayout& layout)
{
    return 8 * std::uint64_t{layout.width} * layout.height + 4 * std::uint64_t{layout.height} + bitmapHeadBytes;
}

// The bytes a bitmap needs, from its headers in `head`: to the end of its pixel data and of its profile.
std::uint64_t bitmapExtent(std::span<const std::uint8_t> head)
{
    const BitmapFormat format = readBitmapFormat(head, notYetKnownSize);
    std::uint64_t pixelBytes = format.pixels.length;
    if (format.coding != PixelCoding::Stored)
        pixelBytes = std::min(pixelBytes, mostCodedBytes(format.layout));
    std::uint64_t end = std::max<std::uint64_t>(head.size(), format.pixels.offset + pixelBytes);
    if (format.profile)
        end = std::max(end, format.profile->offset + format.profile->length);
    return end;
}

}  // namespace

std::shared_ptr<const ByteSource> readPictureStream(std::istream& in, StreamJpeg jpegRead)
{
    StreamBytes bytes(in);
    std::array<std::uint8_t, 2> start{};
    if (bytes.readUpTo(start.size()))
        std::memcpy(start.data(), bytes.held().data(), start.size());
    const bool bitmap =
        start == std::array<std::uint8_t, 2>{'B', 'M'} || start == std::array<std::uint8_t, 2>{'B', 'A'};
    const bool jpeg = start == std::array<std::uint8_t, 2>{0xFF, 0xD8};
    if (!bitmap && !jpeg)
        throw EInvalidGraphic::invalidBitmap();
    if (jpeg && jpegRead == StreamJpeg::heldWhole) {
        (void)bytes.readUpTo(UINT64_MAX, true);
        return std::move(bytes).source();
    }
    if (jpeg) {
        try {
            return std::make_shared<const StreamedJpeg>(in, bytes.held());
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    if (bytes.readUpTo(bitmapHeadBytes)) {
        // More than the headers' room: read on only as far as they say the picture reaches.
        (void)bytes.readUpTo(bitmapExtent(bytes.held()));
    }
    return std::move(bytes).source();
}

}  // namespace quorvanel
