/*
 * Builds the metadata handed on with a converted picture from what the source's markers hold. The
 * EXIF goes through the rewriting in ExifRewrite.h, while the XMP is edited here as plain text,
 * without an XML parser. The packet is searched for one property name, and each number found for
 * it is replaced while the bytes between are copied through. One occurrence that cannot be read
 * gives up the whole packet, but the EXIF and comments are still carried.
 */
#include "conversion/jpeg/decoder/MetadataToCarry.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "conversion/jpeg/decoder/ExifRewrite.h"

namespace quorvanel {
namespace {

constexpr std::string_view orientationName = ":Orientation";

bool isNameCharacter(char c)
{
    // A colon does not count, so a walk back from ":Orientation" covers the prefix alone. The cast
    // matters because isalnum is undefined for negative values, which UTF-8 bytes can be where
    // char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

std::size_t skipSpaces(std::string_view text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    return at;
}

// Where the value of the property whose name ends at `afterName` lies: an attribute's between its quotes,
// an element's up to the next tag. Nothing when it is written otherwise or is no number.
std::optional<std::pair<std::size_t, std::size_t>> orientationValue(std::string_view text, std::size_t afterName)
{
    std::size_t at = skipSpaces(text, afterName);
    if (at >= text.size())
        return std::nullopt;
    std::size_t start = 0;
    // Stays npos when neither '=' nor '>' follows the name, so that case fails below together with
    // a missing closing quote or '<'.
    std::size_t end = std::string_view::npos;
    if (text[at] == '=') {
        at = skipSpaces(text, at + 1);
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return std::nullopt;
        start = at + 1;
        end = text.find(text[at], start);
    } else if (text[at] == '>') {
        start = at + 1;
        end = text.find('<', start);
    }
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = text.substr(start, end - start);
    const std::size_t first = value.find_first_not_of(" \t\r\n");
    const std::size_t last = value.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos ||
        !std::all_of(value.begin() + static_cast<std::ptrdiff_t>(first),
                     value.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return std::nullopt;
    // Blanks around the digits are inside the range: for ":Orientation=\" 6 \"" it is {14, 17},
    // and all three characters give way to the new value.
    return std::pair{start, end};
}

// Whether the name that ends in ":Orientation" at `at` is that of a closing tag, "</prefix:Orientation".
bool inClosingTag(std::string_view text, std::size_t at)
{
    std::size_t start = at;
    while (start > 0 && isNameCharacter(text[start - 1]))
        --start;
    // The test for 2 comes first, since start - 2 would wrap around near the beginning of the
    // text.
    return start >= 2 && text.substr(start - 2, 2) == "</";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> uprightXmp(std::span<const std::uint8_t> packet)
{
    const std::string_view text(reinterpret_cast<const char*>(packet.data()), packet.size());
    std::vector<std::uint8_t> result;
    // Enough for the whole result: a replaced value has at least one digit and becomes one
    // character.
    result.reserve(packet.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find(orientationName); at != std::string_view::npos;
         at = text.find(orientationName, at + 1)) {
        const std::size_t afterName = at + orientationName.size();
        if ((afterName < text.size() && isNameCharacter(text[afterName])) || inClosingTag(text, at))
            continue;  // another name, or the end of an element already rewritten
        const auto value = orientationValue(text, afterName);
        if (!value)
            return std::nullopt;
        result.insert(result.end(), packet.begin() + static_cast<std::ptrdiff_t>(copied),
                      packet.begin() + static_cast<std::ptrdiff_t>(value->first));
        result.push_back('1');
        copied = value->second;
        // The loop adds 1, so the search resumes at the closing quote or '<', past the value just
        // replaced.
        at = std::max(at, copied - 1);
    }
    // Copies what follows the last value, or the entire packet when nothing was replaced.
    result.insert(result.end(), packet.begin() + static_cast<std::ptrdiff_t>(copied), packet.end());
    return result;
}

std::shared_ptr<const CarriedMetadata> takeMetadataToCarry(SourceMarkers& markers, const ShownSize& shown)
{
    auto metadata = std::make_shared<CarriedMetadata>();
    if (!markers.exif.empty())
        metadata->exif = uprightExifWithoutThumbnail(markers.exif, shown);
    if (!markers.xmp.empty())
        metadata->xmp = uprightXmp(markers.xmp).value_or(std::vector<std::uint8_t>{});
    markers.xmp = {};
    metadata->comments = std::move(markers.comments);
    markers.comments = {};
    if (metadata->empty())
        return nullptr;
    return metadata;
}

}  // namespace quorvanel
