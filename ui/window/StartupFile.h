// The file named on the command line: `quorvanel [FILE]`, as a file manager starts the program to open a
// bitmap with it. The window then starts with that file as its source, ready to be converted.
#pragma once

#include <QString>

namespace quorvanel {

class TformMenuPrincipal;

// `file` (the FILE of ProgramArguments), as an absolute path, becomes the text of txtBMP, which derives
// the destination; nothing is converted. Without a file the window stays as it is.
void openStartupFile(TformMenuPrincipal& window, const QString& file);

}  // namespace quorvanel
