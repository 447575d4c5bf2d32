// The readers run inside the library's header reading, between its C frames: they hold no C++ object
// with a destructor while they ask the source for bytes (the source may jump out at the end of the
// data), and catch an allocation failure where it happens, dropping what could not be kept.
#include "conversion/jpeg/decoder/JpegMarkers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include <jerror.h>

#include "conversion/jpeg/decoder/TiffNumbers.h"

namespace quorvanel {
namespace {

constexpr std::array<std::uint8_t, 6> exifIdentifier{'E', 'x', 'i', 'f', 0, 0};
constexpr std::string_view xmpIdentifier{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::array<std::uint8_t, 12> iccIdentifier{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t iccChunkHead = iccIdentifier.size() + 2;  // the identifier, sequence number, count

SourceMarkers& markersOf(j_decompress_ptr session)
{
    return *static_cast<SourceMarkers*>(session->client_data);
}

// Copies the next `into.size()` bytes of the data into `into`. Our sources never suspend: at the end of
// the data they jump out.
void takeBytes(j_decompress_ptr session, std::uint8_t* into, std::size_t count)
{
    jpeg_source_mgr& source = *session->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0)
            (void)(*source.fill_input_buffer)(session);
        const std::size_t taken = std::min(count, source.bytes_in_buffer);
        std::memcpy(into, source.next_input_byte, taken);
        source.next_input_byte += taken;
        source.bytes_in_buffer -= taken;
        into += taken;
        count -= taken;
    }
}

void skipBytes(j_decompress_ptr session, std::size_t count)
{
    if (count > 0)
        (*session->src->skip_input_data)(session, static_cast<long>(count));
}

// The rest of a segment, `count` bytes, kept in `room`, or passed over when there is none to keep it in.
boolean keepOrSkip(j_decompress_ptr session, std::uint8_t* room, std::size_t count)
{
    if (room == nullptr)
        skipBytes(session, count);
    else
        takeBytes(session, room, count);
    return TRUE;
}

// Room for `size` bytes at the end of `bytes`; null when memory ran out.
std::uint8_t* roomAtEnd(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept
{
    try {
        bytes.resize(bytes.size() + size);
        return bytes.data() + bytes.size() - size;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A new chunk of `size` bytes; null when memory ran out.
SourceMarkers::Chunk* newChunk(SourceMarkers& markers, std::uint8_t sequence, std::uint8_t count,
                               std::size_t size) noexcept
{
    try {
        SourceMarkers::Chunk& chunk = markers.iccChunks.emplace_back();
        chunk.sequence = sequence;
        chunk.count = count;
        chunk.bytes.resize(size);
        return &chunk;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The length that follows an APPn marker, less its own two bytes.
std::size_t segmentLength(j_decompress_ptr session)
{
    std::array<std::uint8_t, 2> length{};
    takeBytes(session, length.data(), length.size());
    const std::size_t total = std::size_t{length[0]} << 8 | length[1];
    if (total < 2)
        ERREXIT(session, JERR_BAD_LENGTH);
    return total - 2;
}

// Room for `size` more carried bytes at the end of `bytes`, within the limit; null when past it or
// memory ran out.
std::uint8_t* carriedRoom(SourceMarkers& markers, std::vector<std::uint8_t>& bytes, std::size_t size) noexcept
{
    if (size > carriedMarkersLimit - markers.carriedBytes)
        return nullptr;
    std::uint8_t* room = roomAtEnd(bytes, size);
    if (room != nullptr)
        markers.carriedBytes += size;
    return room;
}

// A new comment of `size` bytes; null when past the limit or memory ran out.
std::uint8_t* newComment(SourceMarkers& markers, std::size_t size) noexcept
{
    if (size > carriedMarkersLimit - markers.carriedBytes)
        return nullptr;
    try {
        std::vector<std::uint8_t>& comment = markers.comments.emplace_back(size);
        markers.carriedBytes += size;
        return comment.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The first EXIF segment's TIFF data and the first XMP packet; the others, and APP1 segments of other
// kinds (extended XMP among them), are skipped.
boolean readApp1(j_decompress_ptr session)
{
    std::size_t left = segmentLength(session);
    std::array<std::uint8_t, xmpIdentifier.size()> identifier{};
    const std::size_t head = std::min(left, identifier.size());
    takeBytes(session, identifier.data(), head);
    left -= head;
    SourceMarkers& markers = markersOf(session);
    std::uint8_t* room = nullptr;
    std::size_t kept = left;
    if (head >= exifIdentifier.size() && std::equal(exifIdentifier.begin(), exifIdentifier.end(), identifier.begin())) {
        if (markers.exif.empty()) {
            // The TIFF data starts right after the identifier: the bytes read past it come first.
            kept = left + head - exifIdentifier.size();
            room = roomAtEnd(markers.exif, kept);
            if (room != nullptr) {
                std::copy(identifier.begin() + exifIdentifier.size(), identifier.begin() + head, room);
                room += head - exifIdentifier.size();
            }
        }
    } else if (head == identifier.size() && std::equal(identifier.begin(), identifier.end(), xmpIdentifier.begin())) {
        if (markers.xmp.empty())
            room = carriedRoom(markers, markers.xmp, left);
    }
    return keepOrSkip(session, room, left);
}

boolean readComment(j_decompress_ptr session)
{
    const std::size_t left = segmentLength(session);
    std::uint8_t* room = newComment(markersOf(session), left);
    return keepOrSkip(session, room, left);
}

boolean readApp2(j_decompress_ptr session)
{
    std::size_t left = segmentLength(session);
    std::array<std::uint8_t, iccChunkHead> head{};
    if (left < head.size()) {
        skipBytes(session, left);
        return TRUE;
    }
    takeBytes(session, head.data(), head.size());
    left -= head.size();
    SourceMarkers& markers = markersOf(session);
    SourceMarkers::Chunk* chunk = nullptr;
    if (std::equal(iccIdentifier.begin(), iccIdentifier.end(), head.begin()) && !markers.iccDropped) {
        // A profile has at most 255 chunks, each numbered by a byte.
        if (markers.iccBytes + left <= iccProfileLimit && markers.iccChunks.size() < 255)
            chunk = newChunk(markers, head[iccIdentifier.size()], head[iccIdentifier.size() + 1], left);
        if (chunk == nullptr)
            markers.iccDropped = true;
    }
    if (chunk == nullptr) {
        skipBytes(session, left);
        return TRUE;
    }
    markers.iccBytes += left;
    takeBytes(session, chunk->bytes.data(), left);
    return TRUE;
}

}  // namespace

Orientation SourceMarkers::orientation() const noexcept
{
    constexpr std::uint32_t orientationTag = 274;
    constexpr std::uint32_t shortType = 3;
    constexpr std::size_t entrySize = 12;
    TiffNumbers tiff(exif);
    if (!tiff.start())
        return Orientation::Upright;
    const std::uint32_t firstDirectory = tiff.read32(4);
    if (!tiff.holds(firstDirectory, 2))
        return Orientation::Upright;
    const std::uint32_t entries = tiff.read16(firstDirectory);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = firstDirectory + 2 + std::uint64_t{i} * entrySize;
        if (!tiff.holds(entry, entrySize))
            break;
        const auto at = static_cast<std::size_t>(entry);
        if (tiff.read16(at) != orientationTag)
            continue;
        const std::uint32_t value = tiff.read16(at + 8);
        if (tiff.read16(at + 2) != shortType || tiff.read32(at + 4) != 1 || value < 1 || value > 8)
            return Orientation::Upright;
        return static_cast<Orientation>(value);
    }
    return Orientation::Upright;
}

std::vector<std::uint8_t> SourceMarkers::iccProfile() const
{
    if (iccChunks.empty() || iccDropped)
        return {};
    const std::uint8_t count = iccChunks.front().count;
    if (count == 0 || iccChunks.size() != count)
        return {};
    std::vector<const Chunk*> inOrder(count, nullptr);
    for (const Chunk& chunk : iccChunks) {
        if (chunk.count != count || chunk.sequence == 0 || chunk.sequence > count || inOrder[chunk.sequence - 1])
            return {};
        inOrder[chunk.sequence - 1] = &chunk;
    }
    std::vector<std::uint8_t> profile;
    profile.reserve(iccBytes);
    for (const Chunk* chunk : inOrder)
        profile.insert(profile.end(), chunk->bytes.begin(), chunk->bytes.end());
    return profile;
}

void readSourceMarkers(jpeg_decompress_struct& decompressor, SourceMarkers& markers)
{
    decompressor.client_data = &markers;
    jpeg_set_marker_processor(&decompressor, JPEG_APP0 + 1, readApp1);
    jpeg_set_marker_processor(&decompressor, JPEG_APP0 + 2, readApp2);
    jpeg_set_marker_processor(&decompressor, JPEG_COM, readComment);
}

}  // namespace quorvanel
