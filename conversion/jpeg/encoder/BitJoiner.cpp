#include "conversion/jpeg/encoder/BitJoiner.h"

#include <algorithm>
#include <cstring>

namespace quorvanel {
namespace {

// Words joined between two reservations of the sink's room.
constexpr std::size_t wordsPerChunk = 4096;
// A joined byte of 0xFF takes two bytes in the file.
constexpr std::size_t mostBytesPerWord = 16;

std::uint64_t loadBigEndian(const std::uint8_t* bytes) noexcept
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return __builtin_bswap64(word);
}

// Writes the word's eight bytes, most significant first, each 0xFF followed by 0x00.
std::uint8_t* storeStuffed(std::uint8_t* out, std::uint64_t word) noexcept
{
    // A byte of the word is 0xFF exactly when the same byte of its complement is zero.
    const std::uint64_t complement = ~word;
    const bool anyFF = ((complement - 0x0101010101010101u) & ~complement & 0x8080808080808080u) != 0;
    if (!anyFF) {
        const std::uint64_t bigEndian = __builtin_bswap64(word);
        std::memcpy(out, &bigEndian, sizeof bigEndian);
        return out + sizeof bigEndian;
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(word >> shift);
        *out++ = byte;
        if (byte == 0xFF)
            *out++ = 0x00;
    }
    return out;
}

}  // namespace

bool BitJoiner::append(std::span<const std::uint8_t> bits, std::uint64_t bitCount) noexcept
{
    const std::uint8_t* in = bits.data();
    // With fewer than 8 bits pending, each word of input completes one word of output, and its last
    // pendingBits_ bits wait for the next.
    for (std::uint64_t words = bitCount / 64; words > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(words, wordsPerChunk));
        const std::span<std::uint8_t> room = sink_.reserve(chunk * mostBytesPerWord);
        if (room.size() < chunk * mostBytesPerWord)
            return false;
        std::uint8_t* out = room.data();
        for (std::size_t i = 0; i < chunk; ++i, in += 8) {
            const std::uint64_t word = loadBigEndian(in);
            out = storeStuffed(out, pending_ | word >> pendingBits_);
            pending_ = pendingBits_ == 0 ? 0 : word << (64 - pendingBits_);
        }
        sink_.commit(static_cast<std::size_t>(out - room.data()));
        words -= chunk;
    }

    if (const auto tailBits = static_cast<unsigned>(bitCount % 64); tailBits != 0) {
        std::uint8_t tail[8] = {};
        std::memcpy(tail, in, (tailBits + 7) / 8);
        const std::uint64_t word = loadBigEndian(tail) & ~std::uint64_t{0} << (64 - tailBits);
        const std::uint64_t joined = pending_ | word >> pendingBits_;
        if (pendingBits_ + tailBits >= 64) {
            const std::span<std::uint8_t> room = sink_.reserve(mostBytesPerWord);
            if (room.size() < mostBytesPerWord)
                return false;
            sink_.commit(static_cast<std::size_t>(storeStuffed(room.data(), joined) - room.data()));
            pending_ = word << (64 - pendingBits_);  // pendingBits_ > 0 here, since tailBits < 64
            pendingBits_ = pendingBits_ + tailBits - 64;
        } else {
            pending_ = joined;
            pendingBits_ += tailBits;
        }
    }
    return writeWholeBytes();
}

bool BitJoiner::writeWholeBytes() noexcept
{
    if (pendingBits_ < 8)
        return true;
    const std::span<std::uint8_t> room = sink_.reserve(mostBytesPerWord);
    if (room.size() < mostBytesPerWord)
        return false;
    std::uint8_t* out = room.data();
    for (; pendingBits_ >= 8; pendingBits_ -= 8, pending_ <<= 8) {
        const auto byte = static_cast<std::uint8_t>(pending_ >> 56);
        *out++ = byte;
        if (byte == 0xFF)
            *out++ = 0x00;
    }
    sink_.commit(static_cast<std::size_t>(out - room.data()));
    return true;
}

bool BitJoiner::finish() noexcept
{
    if (pendingBits_ == 0)
        return true;
    pending_ |= ~std::uint64_t{0} >> pendingBits_;
    pendingBits_ = 8;
    const bool written = writeWholeBytes();
    pending_ = 0;
    return written;
}

}  // namespace quorvanel
