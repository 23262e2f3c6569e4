#include "app/app.h"
#include "app/fake_shell.h"

#include <gtest/gtest.h>

using quorvane::App;
using quorvane::testing::FakeShell;

TEST(AppLifecycle, OperationsBeforeStartupDoNothing) {
    App app;
    FakeShell shell;
    app.HideToTray();
    app.ShowMainWindow();
    app.QuitApplication();
    app.emitEvent("tray-capture");
    EXPECT_FALSE(app.CanCloseWindow()) << "QuitApplication before start-up must not allow quitting";
    app.startup(&shell);
    EXPECT_TRUE(shell.calls().isEmpty()) << shell.calls().join(',').toStdString();
}

TEST(AppLifecycle, StartupStoresTheContextOnce) {
    App app;
    FakeShell first, second;
    app.startup(&first);
    app.startup(&second);
    EXPECT_EQ(app.ctx(), &first);
}

TEST(AppLifecycle, WindowOperationsAskTheShell) {
    App app;
    FakeShell shell;
    app.startup(&shell);
    app.HideToTray();
    app.ShowMainWindow();
    app.emitEvent("tray-about");
    EXPECT_EQ(shell.calls(), (QStringList{"hide", "show", "unminimise", "event:tray-about"}));
}

TEST(AppLifecycle, CloseHidesUntilQuitIsAllowed) {
    App app;
    FakeShell shell;
    bool hookAnswer = true;
    // The real shell answers a quit request by running the before-close hook.
    shell.onQuit = [&] { hookAnswer = app.beforeClose(); };
    app.startup(&shell);

    EXPECT_TRUE(app.beforeClose()) << "a close while quitting is not allowed is cancelled";
    EXPECT_EQ(shell.calls(), QStringList{"hide"});
    EXPECT_FALSE(app.CanCloseWindow());

    app.QuitApplication();
    EXPECT_TRUE(app.CanCloseWindow());
    EXPECT_FALSE(hookAnswer) << "the hook answering QuitApplication's request must let it through";
    EXPECT_EQ(shell.calls(), (QStringList{"hide", "quit"}));
    EXPECT_FALSE(app.beforeClose()) << "once allowed, every later close goes through";
}

TEST(AppLifecycle, SystrayEndRunsExactlyOnce) {
    App app;
    int ended = 0;
    app.setSystrayEnd([&] { ++ended; });
    app.shutdown();
    app.shutdownSystray();
    EXPECT_EQ(ended, 1);
}
