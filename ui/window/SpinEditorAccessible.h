// What a screen reader meets in the quality editor: a spin button with the value a conversion reads, its
// range and step, and the field's text, which it can read and edit. Qt would show a line edit (plain
// text), as SpinEditor is one.
#pragma once

namespace quorvanel {

// Makes every SpinEditor's accessible interface a spin button; installing it twice does nothing more.
void installSpinEditorAccessible();

}  // namespace quorvanel
