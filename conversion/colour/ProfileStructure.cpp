#include "conversion/colour/ProfileStructure.h"

#include <optional>

#include "conversion/colour/ProfileTransform.h"

namespace quorvanel {
namespace {

// ICC numbers are big-endian. Nothing when the four bytes at `offset` are not all in `bytes`.
std::optional<std::uint32_t> bigEndian32(std::span<const std::uint8_t> bytes, std::uint64_t offset) noexcept
{
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return std::nullopt;
    const auto* at = bytes.data() + offset;
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | std::uint32_t{at[3]};
}

constexpr std::uint32_t signature(const char (&text)[5]) noexcept
{
    return std::uint32_t{static_cast<std::uint8_t>(text[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(text[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(text[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(text[3])};
}

// The header is 128 bytes, then the tag count, then 12 bytes a tag: signature, offset, size.
constexpr std::uint64_t tagCountOffset = 128;
constexpr std::uint64_t tagEntryBytes = 12;
// A multi-process element table: type, reserved, input and output channels (2 bytes each), count.
constexpr std::uint64_t elementCountOffset = 12;

bool tagWithinLimits(std::span<const std::uint8_t> profile, std::uint64_t tagOffset) noexcept
{
    if (bigEndian32(profile, tagOffset) != signature("mpet"))
        return true;
    const auto elements = bigEndian32(profile, tagOffset + elementCountOffset);
    return !elements || *elements <= static_cast<std::uint32_t>(profileStageLimit);
}

}  // namespace

bool profileStructureWithinLimits(std::span<const std::uint8_t> profile) noexcept
{
    const auto tags = bigEndian32(profile, tagCountOffset);
    if (!tags)
        return true;
    if (*tags > profileTagLimit)
        return false;
    for (std::uint64_t tag = 0; tag < *tags; ++tag) {
        const auto offset = bigEndian32(profile, tagCountOffset + 4 + tag * tagEntryBytes + 4);
        if (offset && !tagWithinLimits(profile, *offset))
            return false;
    }
    return true;
}

}  // namespace quorvanel
