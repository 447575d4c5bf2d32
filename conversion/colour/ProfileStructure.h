// A walk over an ICC profile's tag table, made before LittleCMS parses anything, that refuses a structure
// whose size alone makes the parsing slow. LittleCMS bounds what it allocates (LcmsBudget.h) but not how
// long it works on what it reads: a multi-process element table of 120,000 entries that all point at one
// 60-byte element fits in 1 MiB, and LittleCMS appends each element to the end of a linked list, walking
// the list each time, for minutes. The walk reads counts only; it does not judge whether the profile is
// well formed, which stays LittleCMS's job.
#pragma once

#include <cstdint>
#include <span>

namespace quorvanel {

// The most tags a profile may list: LittleCMS refuses more itself.
inline constexpr std::uint32_t profileTagLimit = 100;

// Whether the profile lists at most profileTagLimit tags and each of its multi-process element tables
// ('mpet') at most profileStageLimit elements, the most stages a conversion may have. Parts the bytes do
// not hold count as within the limits: LittleCMS refuses them.
[[nodiscard]] bool profileStructureWithinLimits(std::span<const std::uint8_t> profile) noexcept;

}  // namespace quorvanel
