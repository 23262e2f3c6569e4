// The main window's record of a minimise, which on Wayland nothing else keeps: set by the
// minimise, kept through the show events Qt sends by itself when it drops the state (GNOME's
// configure after a minimise), cleared only by a show of the program's own.
#include "shell/main_window.h"

#include <QApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(MainWindowMinimise, KeptUntilTheProgramShowsTheWindow) {
    MainWindow window([] { return false; });
    window.resize(300, 200);
    window.show();
    EXPECT_FALSE(window.minimisedSinceShown());

    window.showMinimized();
    EXPECT_TRUE(window.minimisedSinceShown());

    // The platform reports the window no longer minimised, as Qt's Wayland platform does on
    // GNOME's configure: Qt drops the state and sends the widget a show of its own.
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle(), Qt::WindowNoState);
    ASSERT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.minimisedSinceShown()) << "a show Qt sent by itself cleared the minimise";

    // The program's own show of the window, hidden first as the shell does on Wayland.
    window.hide();
    window.show();
    EXPECT_FALSE(window.minimisedSinceShown());
}

}  // namespace
