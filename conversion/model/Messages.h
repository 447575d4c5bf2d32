// Every text that a failure of the conversion can carry, in one place, so that each text exists once.
// The "%s" and "%d" markers are filled by the exception classes in Exceptions.cpp.
#pragma once

#include <string_view>

namespace quorvanel::messages {

inline constexpr std::string_view unknownExtension = "Unknown picture file extension (.%s)";
inline constexpr std::string_view invalidBitmap = "Bitmap image is not valid";
inline constexpr std::string_view unsupportedKind = "%s cannot be converted to JPEG";
inline constexpr std::string_view cannotOpen = "Cannot open file %s";
inline constexpr std::string_view cannotCreate = "Cannot create file %s";
inline constexpr std::string_view readError = "Stream read error";
inline constexpr std::string_view writeError = "Stream write error";
inline constexpr std::string_view streamOutOfMemory = "Out of memory while expanding memory stream";
inline constexpr std::string_view outOfMemory = "Out of memory";
inline constexpr std::string_view jpegError = "JPEG error #%d";
inline constexpr std::string_view sameFile = "Source and destination are the same file: %s";

}  // namespace quorvanel::messages
