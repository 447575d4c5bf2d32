// Measures what converting a large picture in the window costs its event loop and its time. The window
// converts the picture given (through a click handler, as the user's click would), while a 1 ms timer
// ticks on the window's thread: the longest gap between two ticks, from the click until the conversion
// has ended, is the longest the window went without repainting or answering. The same picture is then
// converted by the command line given, and both times are printed with their ratio.
//
// usage: quorvanel_window_pause PICTURE.bmp [QUORVANEL-CONVERT]   (the JPEGs go to a temporary folder)
// Times are printed, never checked: this is a measurement, not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "EventLoopTiming.h"
#include "ui/window/SpinEditor.h"
#include "ui/window/UnidadMenuPrincipal.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (!quorvanel::bench::argumentsFit(argc, 1, 2, "quorvanel_window_pause PICTURE.bmp [QUORVANEL-CONVERT]"))
        return 2;
    const QString picture = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir folder;

    quorvanel::TformMenuPrincipal window;
    window.txtBMP->setText(picture);
    window.txtJPEG->setText(folder.filePath("window.jpg"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    QTest::qWait(50);  // the window settles
    // The click handler returns when the conversion has ended; the event loop runs meanwhile.
    const auto timing = quorvanel::bench::timeEventLoop([&] { window.bConvertirClick(); }, [] { return true; });
    const double windowSeconds = timing.milliseconds / 1000;
    const double longestMs = timing.longestPauseMs;

    std::printf("window: longest pause of the event loop %.1f ms, conversion %.3f s\n", longestMs, windowSeconds);
    if (argc == 3) {
        QElapsedTimer commandClock;
        commandClock.start();
        const int status =
            QProcess::execute(QString::fromLocal8Bit(argv[2]),
                              {"--standard-tables", "-q", QString::number(window.txtPorcentajeCompresion->value()),
                               "-o", folder.filePath("command.jpg"), picture});
        const double commandSeconds = double(commandClock.nsecsElapsed()) / 1e9;
        if (status != 0) {
            std::fprintf(stderr, "the command line failed (%d)\n", status);
            return 1;
        }
        std::printf("command line: conversion %.3f s; window / command line %.2f\n", commandSeconds,
                    windowSeconds / commandSeconds);
    }
    return 0;
}
