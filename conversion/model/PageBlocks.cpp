#include "conversion/model/PageBlocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace quorvanel {
namespace {

constexpr std::size_t hugePageSize = std::size_t{2} << 20;

}  // namespace

std::size_t roundUpToBlockSize(std::size_t size) noexcept
{
    return size > SIZE_MAX - hugePageSize ? 0 : (size + hugePageSize - 1) / hugePageSize * hugePageSize;
}

// Asks for huge pages over the whole huge pages that `size` bytes fill; a partial last one stays in
// small pages so that it costs only what is used.
void adviseHugePages(std::uint8_t* block, std::size_t size) noexcept
{
    const std::size_t whole = size / hugePageSize * hugePageSize;
    if (whole != 0)
        ::madvise(block, whole, MADV_HUGEPAGE);
}

// Fresh anonymous mappings read as zeros.
std::uint8_t* mapBlock(std::size_t length) noexcept
{
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
}

void unmapBlock(std::uint8_t* block, std::size_t length) noexcept
{
    ::munmap(block, length);
}

std::uint8_t* remapBlock(std::uint8_t* block, std::size_t oldLength, std::size_t length) noexcept
{
    void* moved = ::mremap(block, oldLength, length, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(moved);
}

}  // namespace quorvanel
