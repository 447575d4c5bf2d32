#include "conversion/jpeg/decoder/LibjpegSource.h"

#include <jerror.h>

namespace quorvanel {
namespace {

constexpr JOCTET fakeEndOfImage[] = {0xFF, JPEG_EOI};

SourceReader& readerOf(j_decompress_ptr session)
{
    return *reinterpret_cast<SourceReader*>(session->src);
}

// Reads up to a buffer's worth from reader.offset into the buffer. A stream learns its size only at its
// end, so a read that fails there is tried again with what it turns out to hold.
bool readNextBuffer(SourceReader& reader, std::size_t& length) noexcept
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint64_t size = reader.file->size();
        const std::uint64_t left = reader.offset < size ? size - reader.offset : 0;
        length = static_cast<std::size_t>(std::min<std::uint64_t>(left, reader.buffer.size()));
        if (length == 0)
            return false;
        if (reader.file->readAt(reader.offset, {reader.buffer.data(), length}))
            return true;
        if (reader.file->size() == size)
            return false;
    }
    return false;
}

void startReading(j_decompress_ptr)
{ }
void stopReading(j_decompress_ptr)
{ }

boolean fillInputBuffer(j_decompress_ptr session)
{
    SourceReader& reader = readerOf(session);
    const std::span<const std::uint8_t> resident = reader.file->resident();
    if (reader.offset < resident.size()) {
        reader.library.next_input_byte = resident.data() + reader.offset;
        reader.library.bytes_in_buffer = static_cast<std::size_t>(resident.size() - reader.offset);
        reader.offset = resident.size();
        return TRUE;
    }
    // Everything handed over before has been used: a stream may let it go.
    reader.file->forget(reader.offset);
    std::size_t length = 0;
    if (!readNextBuffer(reader, length)) {
        WARNMS(session, JWRN_JPEG_EOF);
        reader.library.next_input_byte = fakeEndOfImage;
        reader.library.bytes_in_buffer = sizeof fakeEndOfImage;
        return TRUE;
    }
    reader.library.next_input_byte = reader.buffer.data();
    reader.library.bytes_in_buffer = length;
    reader.offset += length;
    return TRUE;
}

void skipInputData(j_decompress_ptr session, long count)
{
    SourceReader& reader = readerOf(session);
    if (count <= 0)
        return;
    const auto skipped = static_cast<std::uint64_t>(count);
    if (skipped <= reader.library.bytes_in_buffer) {
        reader.library.next_input_byte += skipped;
        reader.library.bytes_in_buffer -= static_cast<std::size_t>(skipped);
        return;
    }
    // Past what was handed over: the next fill starts further on (at the end at most).
    const std::uint64_t beyond = skipped - reader.library.bytes_in_buffer;
    reader.offset += std::min(beyond, reader.file->size() - std::min(reader.offset, reader.file->size()));
    reader.library.bytes_in_buffer = 0;
}

}  // namespace

void prepareSourceReader(SourceReader& reader, const ByteSource& file)
{
    reader.library.next_input_byte = nullptr;
    reader.library.bytes_in_buffer = 0;
    reader.library.init_source = startReading;
    reader.library.fill_input_buffer = fillInputBuffer;
    reader.library.skip_input_data = skipInputData;
    reader.library.resync_to_restart = jpeg_resync_to_restart;
    reader.library.term_source = stopReading;
    reader.file = &file;
}

}  // namespace quorvanel
