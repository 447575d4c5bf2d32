// The application object: the program's title and version, and the default handler where every
// exception that leaves an event handler ends. The handler shows the error box (a modal critical
// message box captioned with the title, one OK button, the message with its final period and, under it,
// the failure's cause when it has one), and the event loop goes on as before. It reads and writes no
// settings, Qt's own included.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <string_view>

class QMessageBox;

namespace quorvanel {

class QuorvanelApplication : public QApplication {
    Q_OBJECT

public:
    QuorvanelApplication(int& argc, char** argv);

    // Catches what an event handler throws. Qt's own code is not built to be unwound by an
    // exception, so handlers reached through signals are better guarded by handleCurrentException()
    // where they are called; this is the net for the rest.
    bool notify(QObject* receiver, QEvent* event) override;

    // The window that owns the error boxes.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // Shows the error box for `error`.
    void handleException(const std::exception_ptr& error);

    // For use inside a catch block: hands the exception being handled to the running application's
    // default handler, or throws it on when the application is not a QuorvanelApplication.
    static void handleCurrentException();

    // The text the error box shows for `error`, with its final period.
    [[nodiscard]] static QString errorBoxText(const std::exception_ptr& error);

protected:
    // Runs the finished box modally.
    virtual void runErrorBox(QMessageBox& box);

private:
    void showMessage(std::string_view message, const QString& cause);

    QPointer<QWidget> mainWindow_;
};

}  // namespace quorvanel
