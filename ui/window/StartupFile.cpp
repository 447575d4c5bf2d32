/*
 * Resolves a startup file name against the current directory and shows it as the window's source
 * path.
 */
#include "ui/window/StartupFile.h"

#include <QFileInfo>
#include <QLineEdit>

#include "ui/window/UnidadMenuPrincipal.h"

namespace quorvanel {

void openStartupFile(TformMenuPrincipal& window, const QString& file)
{
    if (file.isEmpty())
        return;
    window.txtBMP->setText(QFileInfo(file).absoluteFilePath());
}

}  // namespace quorvanel
