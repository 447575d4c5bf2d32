// Where a picture's bytes are read from: a source file left open (files/SourceFile.h) or bytes held in
// memory (MemorySource). Readers ask for byte ranges at offsets, from any thread, so that a picture's
// rows are read as they are needed instead of the file being held whole.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "conversion/model/ByteBuffer.h"

namespace quorvanel {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The size when the source was opened. Everything decided about the content (how much pixel data
    // there is) is decided on this size; a file that later shrinks fails the reads past its new end.
    [[nodiscard]] virtual std::uint64_t size() const noexcept = 0;

    // Fills `into` with the bytes from `offset` on. False when they cannot all be had: a read error, a
    // range past size(), or a file that shrank. Safe to call from several threads at once.
    [[nodiscard]] virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept = 0;

    // All the bytes, when the source holds them in memory (readers then use them in place); empty
    // otherwise.
    [[nodiscard]] virtual std::span<const std::uint8_t> resident() const noexcept { return {}; }

    // Whether the source has at least `bytes` bytes. A stream, whose size() is not known before its end,
    // reads on to see, and then holds what it read.
    [[nodiscard]] virtual bool holds(std::uint64_t bytes) const noexcept { return bytes <= size(); }

    // Says that nothing before `offset` will be asked for again: a stream lets those bytes go.
    virtual void forget(std::uint64_t /*offset*/) const noexcept { }

    // Whether bytes may be read again once read (not so a stream's).
    [[nodiscard]] virtual bool rereadable() const noexcept { return true; }

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

// The `length` bytes of `source` from `offset` on, read into memory of their own. Throws EReadError when
// they cannot all be read (a file that shrank) and EOutOfMemory.
[[nodiscard]] ByteBuffer readBytes(const ByteSource& source, std::uint64_t offset, std::uint64_t length);

// Bytes held in memory: standard input, a decoded raster, a test's file.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(ByteBuffer bytes) noexcept : bytes_(std::move(bytes)) { }

    [[nodiscard]] std::uint64_t size() const noexcept override { return bytes_.size(); }
    [[nodiscard]] bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override;
    [[nodiscard]] std::span<const std::uint8_t> resident() const noexcept override { return bytes_.span(); }

private:
    ByteBuffer bytes_;
};

}  // namespace quorvanel
