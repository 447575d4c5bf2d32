// Large blocks of memory straight from the system, for ByteBuffer: fresh blocks read as zeros, so they
// serve both uninitialised and zeroed buffers. The one place that knows how this system maps pages
// (PageBlocks.cpp: mmap, PageBlocksWindows.cpp: VirtualAlloc).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvanel {

// `size` rounded up to whole blocks of the system's preferred size; 0 when that overflows.
[[nodiscard]] std::size_t roundUpToBlockSize(std::size_t size) noexcept;

// A fresh zeroed block of `length` bytes (a multiple of the block size); null when it cannot be had.
[[nodiscard]] std::uint8_t* mapBlock(std::size_t length) noexcept;
void unmapBlock(std::uint8_t* block, std::size_t length) noexcept;

// The block grown to `length` bytes, its bytes kept; it may move. Null, the block untouched, when the
// memory cannot be had.
[[nodiscard]] std::uint8_t* remapBlock(std::uint8_t* block, std::size_t oldLength, std::size_t length) noexcept;

// Asks for huge pages over the first `size` bytes of a block. Advice only: without them it still works.
void adviseHugePages(std::uint8_t* block, std::size_t size) noexcept;

}  // namespace quorvanel
