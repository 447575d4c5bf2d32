/*
 * Resolves a path purely as text by keeping a stack of its components, without asking the file
 * system whether they exist.
 */
#include "conversion/files/PathSteps.h"

#include <vector>

namespace quorvanel {

std::optional<std::string> normalisedPath(std::string_view path, std::string_view separators)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto end = path.find_first_of(separators);
        const std::string_view part = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        // For "a/./b/../c" the stack goes a, a b, a, a c, giving "a/c". "a/../.." finds the stack
        // empty at its second ".." and yields nothing, while "a/.." yields an empty string.
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string joined;
    for (const std::string_view part : parts) {
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return joined;
}

std::string folderPart(const std::string& normalised)
{
    const auto slash = normalised.rfind('/');
    return slash == std::string::npos ? std::string() : normalised.substr(0, slash);
}

}  // namespace quorvanel
