/*
 * Turns an opened descriptor into a ByteSource that shared pointers can hold, so the descriptor
 * lives as long as its last reader, and short system reads are joined into one all-or-nothing
 * answer.
 */
#include "conversion/files/OpenedSourceFile.h"

#include <new>
#include <utility>

#include "conversion/model/Exceptions.h"

namespace quorvanel {
namespace {

class SourceFile final : public ByteSource {
public:
    SourceFile(FileDescriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) { }

    std::uint64_t size() const noexcept override { return size_; }

    bool readAt(std::uint64_t offset, std::span<std::uint8_t> into) const noexcept override
    {
        // Subtracting after the first test cannot wrap, as offset + into.size() could. With size_
        // 100, offset 90 allows 10 bytes and offset 100 only an empty span, which succeeds without
        // a read.
        if (offset > size_ || into.size() > size_ - offset)
            return false;
        while (!into.empty()) {
            const std::int64_t got = readSomeAt(file_, offset, into);
            if (got <= 0)
                return false;  // a read error, or the file has shrunk since it was opened
            into = into.subspan(static_cast<std::size_t>(got));
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    FileDescriptor file_;
    std::uint64_t size_;
};

}  // namespace

std::shared_ptr<const ByteSource> sourceOverFile(FileDescriptor file, std::uint64_t size)
{
    try {
        return std::make_shared<const SourceFile>(std::move(file), size);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
