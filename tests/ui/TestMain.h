// The entry of a window test: the recording application object, then the test object's slots.
#pragma once

#include <QTest>

#include "RecordingApplication.h"

#define QUORVANEL_UI_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        quorvanel::test::RecordingApplication application(argc, argv);                                                 \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                               \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
