// The window's command line: what each line asks for, and what is printed where with which status.
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

#include "TestMain.h"
#include "ui/window/ProgramArguments.h"

using quorvanel::ProgramArguments;
using Request = ProgramArguments::Request;

// QTest's data columns and QFETCH go through Qt's meta-type system, so Request has to be known
// there before it can be a column type.
Q_DECLARE_METATYPE(Request)

class ProgramArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void readsRequest_data();
    void readsRequest();
    void answersOnTheRightStream_data();
    void answersOnTheRightStream();
};

// Each row holds the arguments without the program name. The third column does double duty: it is
// the expected file for a window or help request and the expected message for a usage error.
void ProgramArgumentsTest::readsRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("fileOrProblem");
    QTest::newRow("nothing") << QStringList{} << Request::OpenWindow << "";
    QTest::newRow("one file") << QStringList{"casa.bmp"} << Request::OpenWindow << "casa.bmp";
    // An empty argument gives the same result as no argument at all: a window with no file.
    QTest::newRow("empty file") << QStringList{""} << Request::OpenWindow << "";
    QTest::newRow("a dash is a file") << QStringList{"-"} << Request::OpenWindow << "-";
    QTest::newRow("dash-named file after --") << QStringList{"--", "-casa.bmp"} << Request::OpenWindow << "-casa.bmp";
    QTest::newRow("help") << QStringList{"--help"} << Request::Help << "";
    QTest::newRow("short help") << QStringList{"-h"} << Request::Help << "";
    QTest::newRow("version") << QStringList{"--version"} << Request::Version << "";
    // Here xcb is the value of -platform, and the help request still counts after it.
    QTest::newRow("help wins over Qt's options") << QStringList{"-platform", "xcb", "--help"} << Request::Help << "";
    QTest::newRow("help wins over two files") << QStringList{"a.bmp", "b.bmp", "--help"} << Request::Help << "";
    QTest::newRow("--help after -- is a file") << QStringList{"--", "--help"} << Request::OpenWindow << "--help";
    // The message names the second file, the one that is too many, and not the first.
    QTest::newRow("two files") << QStringList{"a.bmp", "b.bmp"} << Request::UsageError
                               << "only one FILE can be given, not 'b.bmp' too";
    // The option is reported as typed, with its =50 still attached.
    QTest::newRow("unknown option") << QStringList{"--calidad=50", "a.bmp"} << Request::UsageError
                                    << "unknown option --calidad=50";
    // Read before Qt starts: Qt's own options and their values are neither files nor unknown.
    QTest::newRow("Qt's option values are not files")
        << QStringList{"-platform", "offscreen", "--style", "fusion", "-stylesheet=a.qss", "-reverse", "casa.bmp"}
        << Request::OpenWindow << "casa.bmp";
    // With xcb taken as the value of -platform, a.bmp is the first file and b.bmp the surplus one.
    QTest::newRow("two files among Qt's options")
        << QStringList{"-platform", "xcb", "a.bmp", "b.bmp"} << Request::UsageError
        << "only one FILE can be given, not 'b.bmp' too";
    QTest::newRow("unknown single-dash option")
        << QStringList{"-bogus"} << Request::UsageError << "unknown option -bogus";
    // As file managers and desktops may pass a file.
    QTest::newRow("file URI") << QStringList{"file:///media/usb/casa%20azul.bmp"} << Request::OpenWindow
                              << "/media/usb/casa azul.bmp";
    // The scheme is matched in any case, localhost is dropped from the path, and %25 decodes to a
    // single %, which leaves a%b.bmp.
    QTest::newRow("file URI with an empty host")
        << QStringList{"FILE://localhost/tmp/a%25b.bmp"} << Request::OpenWindow << "/tmp/a%b.bmp";
    // It starts with the letters of "file" but not with the scheme "file:", so the text is kept as
    // it stands.
    QTest::newRow("a name that only looks like a URI")
        << QStringList{"fileserver:casa.bmp"} << Request::OpenWindow << "fileserver:casa.bmp";
}

void ProgramArgumentsTest::readsRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(QString, fileOrProblem);
    // The program name goes first, as in argv, so the rows need only list what follows it.
    arguments.prepend("quorvanel");
    const ProgramArguments read = quorvanel::readProgramArguments(arguments);
    QCOMPARE(read.request, request);
    // For help and version this compares read.file with "", so the row with two files and --help
    // also checks that neither file is kept.
    QCOMPARE(request == Request::UsageError ? read.problem : read.file, fileOrProblem);
}

// The standard output is matched only by its beginning, so the help text can grow without changing
// the row; the standard error must match to the last character.
void ProgramArgumentsTest::answersOnTheRightStream_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // how the standard output starts
    QTest::addColumn<QString>("err");  // the whole standard error
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: quorvanel [OPTION]... [FILE]\n"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "quorvanel " QUORVANEL_VERSION "\n"
                             << "";
    QTest::newRow("usage error") << QStringList{"a.bmp", "b.bmp"} << 2 << ""
                                 << "quorvanel: only one FILE can be given, not 'b.bmp' too\n"
                                    "Try 'quorvanel --help' for more information.\n";
}

// Two temporary files stand in for the standard streams, so the answer can be read back and each
// stream checked by itself.
void ProgramArgumentsTest::answersOnTheRightStream()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    std::FILE* outFile = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    QVERIFY(outFile && errFile);
    arguments.prepend("quorvanel");
    QCOMPARE(quorvanel::answerWithoutWindow(quorvanel::readProgramArguments(arguments), outFile, errFile), status);
    // Writing leaves the position at the end, so the file is rewound before it is read. At most
    // 4096 bytes are read, and the array is cut to the number that arrived. The file is closed
    // here, so this can be called only once for each file.
    const auto contents = [](std::FILE* file) {
        QByteArray bytes(4096, '\0');
        std::rewind(file);
        bytes.resize(qsizetype(std::fread(bytes.data(), 1, std::size_t(bytes.size()), file)));
        std::fclose(file);
        return QString::fromLocal8Bit(bytes);
    };
    const QString printedOut = contents(outFile);
    const QString printedErr = contents(errFile);
    // Every string starts with "", so startsWith alone would let stray output pass in the usage
    // error row. Comparing the two isEmpty() results makes an empty expectation mean that nothing
    // was printed.
    QVERIFY2(printedOut.startsWith(out) && printedOut.isEmpty() == out.isEmpty(), qPrintable(printedOut));
    QVERIFY2(printedErr == err, qPrintable(printedErr));
}

QUORVANEL_UI_TEST_MAIN(ProgramArgumentsTest)
#include "ProgramArgumentsTest.moc"
