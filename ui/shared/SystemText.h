// How text crosses between Qt's strings and the conversion's. The conversion holds a path as the bytes
// the system takes for it and says its messages in the same bytes: the locale's encoding on Linux (file
// names are bytes there), UTF-8 on Windows, whose file code turns it into the UTF-16 of the Windows API,
// so that any name, "fotografía_日本.bmp" among them, reaches the file.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace quorvanel {

[[nodiscard]] std::string pathBytes(const QString& path);
[[nodiscard]] QString pathText(std::string_view bytes);

// A message of the conversion's, which may hold a path.
[[nodiscard]] QString messageText(std::string_view bytes);
// A message of ours, as the bytes a terminal shows.
[[nodiscard]] QByteArray messageBytes(const QString& text);

}  // namespace quorvanel
