/*
 * Buffers a writer's bytes on their way to a temporary file. reserve flushes when room runs short,
 * and a failed write is remembered, so that writeThroughSink can report the system's error instead
 * of the writer's own exception.
 */
#include "conversion/files/FileSink.h"

#include <cerrno>
#include <new>
#include <utility>

#include "conversion/files/DestinationFailures.h"
#include "conversion/model/Exceptions.h"

namespace quorvanel {

FileSink::FileSink(TemporaryFile& file, std::size_t bufferSize)
        : file_(file), buffer_(new (std::nothrow) std::uint8_t[bufferSize]), capacity_(bufferSize)
{
    if (!buffer_)
        throw EOutOfMemory();
}

std::span<std::uint8_t> FileSink::reserve(std::size_t size) noexcept
{
    if (size > capacity_ - used_) {
        if (!flush())
            return {};
        if (size > capacity_) {
            std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[size]);
            if (!larger)
                return {};
            // The flush above emptied the old buffer, so nothing needs copying.
            buffer_ = std::move(larger);
            capacity_ = size;
        }
    }
    return {buffer_.get() + used_, capacity_ - used_};
}

bool FileSink::flush() noexcept
{
    // After one failure nothing more is written, which keeps the first error and leaves no gap in
    // the file.
    if (!failed_ && used_ != 0 && !file_.writeAll({buffer_.get(), used_})) {
        failed_ = true;
        error_ = errno;
    }
    used_ = 0;
    return !failed_;
}

void writeThroughSink(TemporaryFile& file, const std::function<void(ByteSink&)>& write, std::string_view destination)
{
    FileSink sink(file);
    try {
        write(sink);
    } catch (const Exception&) {
        // The writer stopped because the sink gave no more room: the file, not the writer, failed.
        if (sink.failed())
            cannotWrite(destination, sink.error());
        throw;
    }
    // The last bytes may still be in the buffer when `write` returns.
    if (!sink.flush())
        cannotWrite(destination, sink.error());
}

}  // namespace quorvanel
