// Enter on a focused button: Qt's push buttons outside a dialog leave Enter and keypad Enter to the
// window, which does nothing with them; the window's buttons answer them as they answer Space, pressing
// themselves once. Other keys, and Enter with Ctrl, Alt or Shift, go on as before.
#pragma once

class QAbstractButton;

namespace quorvanel {

// From now on Enter and keypad Enter press `button` while it has the focus; a held key presses it once.
void pressOnEnter(QAbstractButton& button);

}  // namespace quorvanel
