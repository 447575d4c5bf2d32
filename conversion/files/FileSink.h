// A ByteSink that passes what it is given on to a file as it comes: the room it gives out is in a
// buffer of its own, which goes to the file whenever it runs short of room and at flush(). So an
// encoder writes straight to its destination's temporary file with no more memory than the buffer.
// Once a write fails (a full disk, a file size limit, an I/O error) the sink gives no more room, which
// stops the encoder, and failed() says that the file, not memory, was the cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "conversion/files/TemporaryFile.h"
#include "conversion/model/ByteSink.h"

namespace quorvanel {

class FileSink final : public ByteSink {
public:
    static constexpr std::size_t defaultBufferSize = std::size_t{1} << 20;

    // Throws EOutOfMemory when the buffer cannot be had.
    explicit FileSink(TemporaryFile& file, std::size_t bufferSize = defaultBufferSize);

    [[nodiscard]] std::span<std::uint8_t> reserve(std::size_t size) noexcept override;
    void commit(std::size_t size) noexcept override { used_ += size; }

    // Writes what the buffer holds. False when a write failed, now or before.
    [[nodiscard]] bool flush() noexcept;
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    [[nodiscard]] int error() const noexcept { return error_; }  // the system's errno for the failed write

private:
    TemporaryFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

// Writes a destination's whole file through a FileSink: `write` gives the bytes, then the buffer is
// flushed. A write that failed throws the destination's EWriteError with the system's reason, also when
// it stopped `write` for want of room; anything else `write` throws goes on.
void writeThroughSink(TemporaryFile& file, const std::function<void(ByteSink&)>& write, std::string_view destination);

}  // namespace quorvanel
