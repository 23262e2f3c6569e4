// The entry point of tests of Qt's own pieces (widgets, dialogs, clipboard, tray icon): away
// from the desktop like every unit test, with an application object on Qt's offscreen
// platform, so nothing is shown anywhere.
#include "support/desktop_isolation.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    quorvane::testing::isolateFromDesktop();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
