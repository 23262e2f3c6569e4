// The late-bound GUI thread: refused before the shell binds it and after it lets go.
#include "platform/desktop.h"
#include "platform/gui_port.h"

#include <gtest/gtest.h>

using namespace quorvane::platform;

// The counter ran tells whether work was really executed, while the result of run() tells whether
// it was accepted; both have to agree.
TEST(GuiPort, RefusesWorkUntilBoundAndAfterUnbinding) {
    GuiPort port;
    int ran = 0;
    EXPECT_FALSE(port.run([&] { ++ran; }));
    EXPECT_EQ(port.mainWindow(), nullptr);

    int handedOver = 0;
    // The first function receives the work and answers whether it ran; the second supplies the
    // main window.
    port.bind([&](const std::function<void()>& work) { ++handedOver; work(); return true; }, [] { return nullptr; });
    EXPECT_TRUE(port.run([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(handedOver, 1) << "work goes through the bound runner";

    // Binding again replaces the earlier runner without an unbind in between.
    port.bind([](const std::function<void()>&) { return false; }, nullptr);
    EXPECT_FALSE(port.run([&] { ++ran; })) << "a runner that refuses (the shell is stopping) is reported";

    port.unbind();
    EXPECT_FALSE(port.run([&] { ++ran; }));
    // Of the four pieces of work offered, one has run: the refused ones were dropped, not queued
    // for later.
    EXPECT_EQ(ran, 1);
}

// The window system of the real desktop works through the port: before the shell binds it,
// it answers "nothing there" without touching any window.
TEST(GuiPort, WindowSystemIsInertUntilTheShellBindsIt) {
    GuiPort port;
    std::unique_ptr<WindowSystem> windows = makeWindowSystem(port);
    EXPECT_TRUE(windows->processWindows().empty());
    EXPECT_FALSE(windows->windowOnScreen(1));
    EXPECT_FALSE(windows->placement(1).has_value());

    int asked = 0;
    // This runner counts the request but does not execute it, so the window list has to come back
    // empty.
    port.bind([&](const std::function<void()>&) { ++asked; return false; }, nullptr);
    EXPECT_TRUE(windows->processWindows().empty());
    // Shows that the window system made earlier notices the later binding and goes through the
    // port.
    EXPECT_EQ(asked, 1);
}

TEST(NullDesktop, HasNothingAndRefusesEverything) {
    Desktop d = nullDesktop();
    EXPECT_TRUE(d.screen->displays().empty());
    EXPECT_FALSE(d.screen->captureRect({0, 0, 10, 10}).ok());
    EXPECT_TRUE(d.windows->processWindows().empty());
    EXPECT_EQ(d.windows->activeWindowFrame().status, ActiveWindowFrame::Status::NoWindow);
    EXPECT_EQ(d.hotkeys->registerHotkey(kHotkeyCtrl, 'S', [] {}).registration, nullptr);
    EXPECT_FALSE(d.trayHost->start([](bool, bool) {}));
    EXPECT_FALSE(d.paths->privateTempFolder().ok());
    // Answers like a cancelled dialog, a success with an empty path, where the clipboard and the
    // temporary folder report errors.
    const auto chosen = d.saveDialog->choosePath({});
    ASSERT_TRUE(chosen.ok());
    EXPECT_TRUE(chosen.value().isEmpty());
    EXPECT_FALSE(d.clipboard->put({{"text/plain", "x"}}).ok());
    EXPECT_FALSE(d.clipboard->owns());
}
