// The application's default handler: an exception that leaves an event handler becomes one error box
// (caption, icon, button, owner, the message with its final period, its cause under it), and events go
// on being delivered afterwards.
#include <QEvent>
#include <QTest>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>

#include "RecordingApplication.h"
#include "TestMain.h"
#include "conversion/model/Exceptions.h"

using quorvanel::test::RecordingApplication;

namespace {

// Throws from its event handler whatever the test gives it, once.
class Thrower : public QObject {
public:
    // Empty means that a user event is only counted.
    std::function<void()> throwing;
    // User events received, the one that threw included.
    int delivered = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++delivered;
        // Emptied before the call, since nothing after a throw would run: the first user event
        // throws, and the second finds no action and returns true.
        if (auto action = std::exchange(throwing, nullptr))
            action();
        return true;
    }
};

using Throwing = std::function<void()>;

}  // namespace

// Lets QTest carry a Throwing in a data column and QFETCH take it out again. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Throwing)

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void titleAndVersion();
    // QTest calls the _data slot first to fill the table, then the slot of the same name without
    // the suffix once for each row.
    void exceptionBecomesErrorBox_data();
    void exceptionBecomesErrorBox();
    void causeIsShownUnderTheMessage_data();
    void causeIsShownUnderTheMessage();
};

void ApplicationTest::titleAndVersion()
{
    QCOMPARE(QCoreApplication::applicationName(), QString("Quorvanel"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString("1.0.0.0"));
}

// Each row pairs something to throw with the exact text expected in the box. The rows differ
// mainly in the message's last character, which decides whether a period is added: "/tmp/casa.bmp"
// gains one, while a closing parenthesis or a space stays as it is.
void ApplicationTest::exceptionBecomesErrorBox_data()
{
    QTest::addColumn<Throwing>("throwing");
    QTest::addColumn<QString>("text");
    QTest::newRow("message ending in a letter")
        << Throwing([] { throw quorvanel::EInvalidGraphic::invalidBitmap(); }) << "Bitmap image is not valid.";
    QTest::newRow("message ending in a path")
        << Throwing([] { throw quorvanel::EFOpenError("/tmp/casa.bmp"); }) << "Cannot open file /tmp/casa.bmp.";
    QTest::newRow("message ending in a parenthesis")
        << Throwing([] { throw quorvanel::EInvalidGraphic::unknownExtension(""); })
        << "Unknown picture file extension (.)";
    QTest::newRow("message ending in a space")
        << Throwing([] { throw std::runtime_error("Falta algo "); }) << "Falta algo ";
    // Nothing to end with a period, so the text stays empty rather than becoming "." alone.
    QTest::newRow("empty message") << Throwing([] { throw std::runtime_error(""); }) << "";
    // The text is fixed here because what() of bad_alloc differs between standard libraries.
    QTest::newRow("out of memory") << Throwing([] { throw std::bad_alloc(); }) << "Out of memory.";
    // An int has no what() to read; a box is still expected, with no text.
    QTest::newRow("not a standard exception") << Throwing([] { throw 42; }) << "";
}

void ApplicationTest::exceptionBecomesErrorBox()
{
    QFETCH(Throwing, throwing);
    QFETCH(QString, text);
    auto& application = RecordingApplication::instance();
    // The application object is shared by all rows, so boxes left by an earlier one would spoil
    // the count below.
    application.boxes.clear();
    QWidget mainWindow;
    application.setMainWindow(&mainWindow);
    Thrower thrower;
    thrower.throwing = throwing;

    QEvent first(QEvent::User);
    // sendEvent delivers before it returns, so the box is already recorded here. False shows that
    // the handler never got to return its true.
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &first), false);
    QEvent second(QEvent::User);
    // The same receiver again, now with nothing to throw: true is the handler's own answer, which
    // proves that events still reach it.
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &second), true);

    QCOMPARE(thrower.delivered, 2);
    // Two deliveries but one box: only the first event threw.
    QCOMPARE(application.boxes.size(), std::size_t(1));
    const auto& box = application.boxes.front();
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QString("Quorvanel"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.owner, &mainWindow);
}

void ApplicationTest::causeIsShownUnderTheMessage_data()
{
    using quorvanel::systemReason;
    using quorvanel::withCause;
    QTest::addColumn<Throwing>("throwing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative");
    // The cause names the file before the reason, but the expected line has the translated reason
    // alone, without "a.jpg: ".
    QTest::newRow("write error with the file it was for")
        << Throwing([] { throw withCause(quorvanel::EWriteError(), "a.jpg: " + systemReason(ENOSPC)); })
        << "Stream write error."
        << "Motivo: no queda espacio en el dispositivo";
    QTest::newRow("destination refused") << Throwing([] {
        throw withCause(quorvanel::EFCreateError("/x/a.jpg"), systemReason(EACCES));
    }) << "Cannot create file /x/a.jpg."
                                         << "Motivo: permiso denegado";
    QTest::newRow("source missing") << Throwing([] {
        throw withCause(quorvanel::EFOpenError("a.bmp"), systemReason(ENOENT));
    }) << "Cannot open file a.bmp."
                                    << "Motivo: no existe el fichero o el directorio";
    // This cause is a plain text that does not come from systemReason, yet it is expected in
    // Spanish too.
    QTest::newRow("not a regular file") << Throwing([] {
        throw withCause(quorvanel::EFOpenError("/dev/null"), "not a regular file");
    }) << "Cannot open file /dev/null."
                                        << "Motivo: no es un fichero normal";
    // The expected line is built from systemReason itself, because the system's wording for EXDEV
    // is not the same everywhere.
    QTest::newRow("a system reason without a Spanish text")
        << Throwing([] { throw withCause(quorvanel::EFCreateError("a.jpg"), systemReason(EXDEV)); })
        << "Cannot create file a.jpg."
        << "Motivo: " + QString::fromStdString(systemReason(EXDEV));
    QTest::newRow("the JPEG library's words")
        << Throwing([] { throw quorvanel::EJPEG(41, "Maximum supported image dimension is 65500 pixels"); })
        << "JPEG error #41."
        << "Motivo: Maximum supported image dimension is 65500 pixels";
    // Without a cause the informative text is empty, with no "Motivo: " left standing alone.
    QTest::newRow("no cause") << Throwing([] { throw quorvanel::EWriteError(); }) << "Stream write error."
                              << "";
}

// The box's text stays the message alone; the cause, in Spanish where the system's reason has a Spanish
// text, is its informative text and what a screen reader says of it.
void ApplicationTest::causeIsShownUnderTheMessage()
{
    QFETCH(Throwing, throwing);
    QFETCH(QString, text);
    QFETCH(QString, informative);
    auto& application = RecordingApplication::instance();
    application.boxes.clear();
    Thrower thrower;
    thrower.throwing = throwing;
    QEvent event(QEvent::User);
    // The result is not checked here; the call matters only for the box it leaves behind.
    QCoreApplication::sendEvent(&thrower, &event);

    QCOMPARE(application.boxes.size(), std::size_t(1));
    const auto& box = application.boxes.front();
    QCOMPARE(box.text, text);
    QCOMPARE(box.informativeText, informative);
    // Compared apart from the informative text, since a box could show the cause and still leave
    // it out of what a screen reader is given.
    QCOMPARE(box.accessibleDescription, informative);
}

QUORVANEL_UI_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
