// The program's entry, `quorvanel [OPTION]... [FILE]`: answers --help, --version and a usage error
// without a window or a display; otherwise makes the application object (which brings the title and
// version), gives it the icon, the desktop entry's name and Qt's own texts in the user's language, shows
// the main window, with FILE as its source when one is named, and runs the event loop until that window
// closes.
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/shared/QuorvanelApplication.h"
#include "ui/window/ProgramArguments.h"
#include "ui/window/ProgramLine.h"
#include "ui/window/StartupFile.h"
#include "ui/window/UnidadMenuPrincipal.h"

int main(int argc, char* argv[])
{
    // The line is read before Qt starts, so that --help, --version and a usage error need no display.
    const auto arguments = quorvanel::readProgramArguments(quorvanel::programLine(argc, argv));
    if (arguments.request != quorvanel::ProgramArguments::Request::OpenWindow) {
        quorvanel::reachStartingConsole();
        return quorvanel::answerWithoutWindow(arguments, stdout, stderr);
    }

    quorvanel::QuorvanelApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QUORVANEL_APP_ID);
    QApplication::setWindowIcon(QIcon(":/quorvanel-32.png"));

    // The file dialog and the message box speak the desktop's language, like the system's own.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    quorvanel::TformMenuPrincipal formMenuPrincipal;
    application.setMainWindow(&formMenuPrincipal);
    quorvanel::openStartupFile(formMenuPrincipal, arguments.file);
    formMenuPrincipal.show();
    return QApplication::exec();
}
