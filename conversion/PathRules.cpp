#include "conversion/PathRules.h"

namespace quorvanel {
namespace {

// A "." starts an extension only when no delimiter follows it.
constexpr std::string_view dotOrDelimiter = ".\\:/";

}  // namespace

std::string_view pictureExtension(std::string_view path)
{
    const auto last = path.find_last_of(dotOrDelimiter);
    if (last == std::string_view::npos || path[last] != '.')
        return {};
    return path.substr(last + 1);
}

std::string derivedDestination(std::string_view path)
{
    const auto last = path.find_last_of(dotOrDelimiter);
    std::string destination(path.substr(0, last != std::string_view::npos && path[last] == '.' ? last : path.size()));
    destination += ".jpg";
    return destination;
}

}  // namespace quorvanel
