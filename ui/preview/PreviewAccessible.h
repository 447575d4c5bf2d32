// What a screen reader meets in the preview window: a frame named by its title (Qt would show a plain
// widget, a "filler"), its picture an image whose description says which side shows what, and its
// status line a label that holds its whole text, also where it shows cut short, with the JPEG's size in
// bytes as its value.
#pragma once

namespace quorvanel {

// Installs the interfaces above; installing them twice does nothing more. Called before any of those
// widgets is made, since Qt keeps the first interface it gives a widget.
void installPreviewAccessible();

}  // namespace quorvanel
