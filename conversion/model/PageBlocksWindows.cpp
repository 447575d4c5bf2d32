// Windows: blocks are reserved and committed with VirtualAlloc, which gives zeroed pages. Large pages
// need a privilege that ordinary users lack, so the huge-page advice does nothing here; a block
// grows by moving to a larger one, as Windows has no mremap.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "conversion/model/PageBlocks.h"

namespace quorvanel {
namespace {

constexpr std::size_t allocationGranularity = std::size_t{64} << 10;

}  // namespace

std::size_t roundUpToBlockSize(std::size_t size) noexcept
{
    return size > SIZE_MAX - allocationGranularity
               ? 0
               : (size + allocationGranularity - 1) / allocationGranularity * allocationGranularity;
}

void adviseHugePages(std::uint8_t*, std::size_t) noexcept
{ }

std::uint8_t* mapBlock(std::size_t length) noexcept
{
    return static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void unmapBlock(std::uint8_t* block, std::size_t) noexcept
{
    ::VirtualFree(block, 0, MEM_RELEASE);
}

std::uint8_t* remapBlock(std::uint8_t* block, std::size_t oldLength, std::size_t length) noexcept
{
    std::uint8_t* moved = mapBlock(length);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, oldLength < length ? oldLength : length);
    unmapBlock(block, oldLength);
    return moved;
}

}  // namespace quorvanel
