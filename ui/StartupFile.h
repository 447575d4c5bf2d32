// The file named on the command line: `quorvanel [FILE]`, as a file manager starts the program to open a
// bitmap with it. The window then starts with that file as its source, ready to be converted.
#pragma once

#include <QStringList>

namespace quorvanel {

class TformMenuPrincipal;

// `arguments` as QCoreApplication::arguments() gives them, the program's name first. The first argument
// after it, as an absolute path, becomes the text of txtBMP, which derives the destination; nothing is
// converted. Further arguments are ignored; without one the window stays as it is.
void openStartupFile(TformMenuPrincipal& window, const QStringList& arguments);

}  // namespace quorvanel
