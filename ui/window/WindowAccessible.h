// What a screen reader meets in the main window: a frame (Qt would show a plain widget, a "filler"),
// named by its title, holding the controls on screen but not the picture holder, which is never shown.
#pragma once

namespace quorvanel {

// Makes the main window's accessible interface a frame; installing it twice does nothing more.
void installWindowAccessible();

}  // namespace quorvanel
