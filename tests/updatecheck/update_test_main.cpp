// The update check's tests need Qt's event machinery (the client and the local test service
// run loops of their own), so this entry point makes the application object; still away from
// the developer's desktop.
#include "support/desktop_isolation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    quorvane::testing::isolateFromDesktop();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
