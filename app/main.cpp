// The program's entry: makes the application object (which brings the title and version), gives it
// the icon, the desktop entry's name and Qt's own texts in the user's language, shows the main window
// and runs the event loop until that window closes. No argument of its own is read.
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/QuorvanelApplication.h"
#include "ui/UnidadMenuPrincipal.h"

int main(int argc, char* argv[])
{
    quorvanel::QuorvanelApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QUORVANEL_APP_ID);
    QApplication::setWindowIcon(QIcon(":/quorvanel-32.png"));

    // The file dialog and the message box speak the desktop's language, like the system's own.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    quorvanel::TformMenuPrincipal formMenuPrincipal;
    application.setMainWindow(&formMenuPrincipal);
    formMenuPrincipal.show();
    return QApplication::exec();
}
