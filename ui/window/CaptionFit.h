// Fits a caption into the room the window's layout gives it. The layout was drawn for a font narrower
// than those that systems substitute for it, so a caption that would not fit is set in a narrower cut
// of the same font (the same family and size, a smaller stretch) rather than clipped or moved.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace quorvanel {

// Narrows `widget`'s font in steps of 5 % of its width, down to 75 %, until `text` (where "&" marks a
// mnemonic) is at most `room` pixels wide. A text that fits already leaves the font as it is.
void narrowFontToFit(QWidget& widget, const QString& text, int room);

// The width that `button` leaves for its caption: its own width less the frame and margins its style
// draws around the text.
[[nodiscard]] int captionRoom(const QPushButton& button);

}  // namespace quorvanel
