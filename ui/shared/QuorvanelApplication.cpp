#include "ui/shared/QuorvanelApplication.h"

#include <QMessageBox>
#include <QSettings>

#ifdef _WIN32
#include <windows.h>
#endif

#include <new>
#include <string>

#include "conversion/model/Exceptions.h"
#include "ui/shared/FailureCause.h"
#include "ui/shared/SystemText.h"

namespace quorvanel {

QuorvanelApplication::QuorvanelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The title on the taskbar and on every error box, and the version record.
    setApplicationName("Quorvanel");
    setApplicationVersion(QUORVANEL_VERSION);
    setOrganizationName("Equipo Quorvanel");
    setOrganizationDomain("quorvanel.example");
    // The program writes nothing but its JPEG files. Qt's file dialog keeps its state (folder, history,
    // sidebar) in the user's settings; pointed at a place where no file can be, it reads none and writes
    // none, and keeps that state in the dialog while the window lives. On Windows the native settings
    // are the registry, so the dialog is given a settings file instead, at a name Windows refuses.
#ifdef _WIN32
    QSettings::setDefaultFormat(QSettings::IniFormat);
    const QString nowhere = QStringLiteral("<nowhere>");
#else
    const QString nowhere = QStringLiteral("/dev/null");
#endif
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, nowhere);
}

bool QuorvanelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
    }
    return false;
}

namespace {

std::string errorMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return EOutOfMemory().what();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        // Nothing of ours throws anything else; such an exception has no message to show.
        return {};
    }
}

}  // namespace

void QuorvanelApplication::handleException(const std::exception_ptr& error)
{
    showMessage(errorMessage(error), failureCauseText(error));
}

QString QuorvanelApplication::errorBoxText(const std::exception_ptr& error)
{
    const std::string text = displayText(errorMessage(error));
    return messageText(text);
}

void QuorvanelApplication::handleCurrentException()
{
    auto* application = qobject_cast<QuorvanelApplication*>(QCoreApplication::instance());
    if (!application)
        throw;
    application->handleException(std::current_exception());
}

void QuorvanelApplication::showMessage(std::string_view message, const QString& cause)
{
    QWidget* owner = mainWindow_ ? mainWindow_.data() : activeWindow();
    const std::string text = displayText(message);
    QMessageBox box(QMessageBox::Critical, applicationName(), messageText(text), QMessageBox::Ok, owner);
    // The cause under the message, which stays as it always was; a screen reader says it too.
    if (!cause.isEmpty()) {
        box.setInformativeText(cause);
        box.setAccessibleDescription(cause);
    }
    runErrorBox(box);
}

void QuorvanelApplication::runErrorBox(QMessageBox& box)
{
#ifdef _WIN32
    // Windows' own message box, as the system's programs show their errors: its error icon and sound,
    // one OK button, the cause under the message, owned by the window.
    QString text = box.text();
    if (!box.informativeText().isEmpty())
        text += QStringLiteral("\n\n") + box.informativeText();
    QWidget* owner = box.parentWidget();
    ::MessageBoxW(owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr,
                  reinterpret_cast<const wchar_t*>(text.utf16()),
                  reinterpret_cast<const wchar_t*>(box.windowTitle().utf16()), MB_OK | MB_ICONERROR);
#else
    box.exec();
#endif
}

}  // namespace quorvanel
