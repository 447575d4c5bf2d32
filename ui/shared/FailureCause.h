// The cause of a failure as the error box shows it under the message: "Motivo: no queda espacio en el
// dispositivo". A failure's cause is the system's reason for the call that failed (its English text,
// after the file's name for a write), a reason of our own, or the JPEG library's words; the reasons the
// window meets are given in Spanish, like the window's own texts, and any other is shown as it is.
#pragma once

#include <QString>

#include <exception>

namespace quorvanel {

// The line for `error`'s cause, or an empty text when it has none.
[[nodiscard]] QString failureCauseText(const std::exception_ptr& error);

}  // namespace quorvanel
