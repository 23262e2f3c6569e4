/*
 * Takes App through start-up, window requests, quitting and shutdown inside one process, with
 * doubles around it: FakeShell turns what the host asks of it into words in a list, and the null
 * desktop or LoggedHotkeys stands in for the platform. The usual test hands App a shell through
 * startup and compares the whole recorded list, so an extra, missing or reordered call fails it.
 * Calls made before startup are covered too: direct operations are dropped, while outside requests
 * are kept until it ends.
 */
#include "app/app.h"
#include "app/fake_shell.h"
#include "platform/desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using quorvane::App;
using quorvane::testing::FakeShell;

namespace {

// The lifecycle on a desktop with nothing in it: start-up's hotkey registration and tray
// reach no display and no bus.
struct AppOnNullDesktop {
    quorvane::platform::Desktop desktop = quorvane::platform::nullDesktop();
    App app{desktop};
};

}  // namespace

// The shell is inspected only after startup, which tells dropped calls from postponed ones: had
// the early hide or event been queued, it would show up in the list at that point.
TEST(AppLifecycle, OperationsBeforeStartupDoNothing) {
    AppOnNullDesktop rig;
    App& app = rig.app;
    FakeShell shell;
    app.HideToTray();
    app.ShowMainWindow();
    app.QuitApplication();
    app.sendEvent("tray-capture");
    EXPECT_FALSE(app.CanCloseWindow()) << "QuitApplication before start-up must not allow quitting";
    app.startup(&shell);
    EXPECT_TRUE(shell.calls().isEmpty()) << shell.calls().join(',').toStdString();
}

TEST(AppLifecycle, StartupStoresTheContextOnce) {
    AppOnNullDesktop rig;
    App& app = rig.app;
    FakeShell first, second;
    app.startup(&first);
    app.startup(&second);
    EXPECT_EQ(app.shell(), &first);
}

TEST(AppLifecycle, WindowOperationsAskTheShell) {
    AppOnNullDesktop rig;
    App& app = rig.app;
    FakeShell shell;
    app.startup(&shell);
    app.HideToTray();
    app.ShowMainWindow();
    app.sendEvent("tray-about");
    EXPECT_EQ(shell.calls(), (QStringList{"hide", "show", "unminimise", "event:tray-about"}));
}

TEST(AppLifecycle, CloseHidesUntilQuitIsAllowed) {
    AppOnNullDesktop rig;
    App& app = rig.app;
    FakeShell shell;
    // Starts as true, the cancelling answer, so the later check fails if the hook is not run at
    // all. FakeShell calls onQuit inside quit(), so a false also shows that QuitApplication allows
    // closing before it asks the shell to quit.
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

// startup is not called here. shutdown and the direct end() share one callback, and between them
// it may run only once.
TEST(AppLifecycle, SystrayEndRunsExactlyOnce) {
    AppOnNullDesktop rig;
    App& app = rig.app;
    int ended = 0;
    app.units().tray.setEnd([&] { ++ended; });
    app.shutdown();
    app.units().tray.end();
    EXPECT_EQ(ended, 1);
}

namespace {

// A key grab that only records: what was registered and when it was withdrawn.
class LoggedHotkeys : public quorvane::platform::GlobalHotkeys {
public:
    explicit LoggedHotkeys(quorvane::testing::CallLog& log) : log_(log) {}
    quorvane::platform::HotkeyRegistrationResult registerHotkey(unsigned, int keyCode,
                                                                std::function<void()>) override {
        // The key code is logged as a character, so 83 gives "register S". Modifiers and the
        // callback are ignored: this grab cannot fire.
        log_.record(QStringLiteral("register %1").arg(QChar(keyCode)));
        return {std::make_unique<Registration>(log_), {}};
    }

private:
    struct Registration : quorvane::platform::HotkeyRegistration {
        explicit Registration(quorvane::testing::CallLog& log) : log(log) {}
        void withdraw() override {
            // std::exchange returns the old flag while setting it, so repeated withdrawals leave a
            // single entry in the log.
            if (!std::exchange(done, true)) log.record("withdraw");
        }
        quorvane::testing::CallLog& log;
        bool done = false;
    };
    quorvane::testing::CallLog& log_;
};

}  // namespace

TEST(AppLifecycle, StartupRegistersTheDefaultHotkeyAndShutdownWithdrawsItBeforeTheTrayEnds) {
    // Declared first so that it outlives the desktop and the App, since the grab and its
    // registrations keep references to it.
    quorvane::testing::CallLog log;
    quorvane::platform::Desktop desktop = quorvane::platform::nullDesktop();
    desktop.hotkeys = std::make_unique<LoggedHotkeys>(log);
    App app(desktop);
    FakeShell shell;
    app.startup(&shell);
    app.units().tray.setEnd([&] { log.record("tray end"); });
    app.shutdown();
    EXPECT_EQ(log.calls(), (QStringList{"register S", "withdraw", "tray end"}));
}

TEST(AppLifecycle, StartupRemovesWhatInterruptedSettingsSavesLeft) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const auto plant = [&](const char* name, int ageSeconds) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"theme\":");
        // Closed before the times are set: flushing the buffered text afterwards would move the
        // modification time back to now.
        f.close();
        const std::time_t at = std::time(nullptr) - ageSeconds;
        const struct timespec times[2] = {{at, 0}, {at, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f.fileName()).constData(), times, 0), 0);
    };
    plant(".pending-00000000deadbeef.part", 3600);
    // Same age and same beginning as the file above, so its survival shows that the name is
    // matched to its very end.
    plant(".pending-00000000deadbeef.part~", 3600);
    quorvane::platform::Desktop desktop = quorvane::platform::nullDesktop();
    App app(desktop, dir.filePath(QStringLiteral("Quorvane.settings.json")));
    FakeShell shell;
    app.startup(&shell);
    EXPECT_FALSE(dir.exists(QStringLiteral(".pending-00000000deadbeef.part")));
    EXPECT_TRUE(dir.exists(QStringLiteral(".pending-00000000deadbeef.part~"))) << "not a name the program writes";
}

// What later starts ask: done at once once started, and what came before start-up at its end,
// in the order asked.
TEST(AppLifecycle, OutsideRequestsWaitForStartupThenRunInOrder) {
    using Request = quorvane::platform::InstanceRequest;
    AppOnNullDesktop rig;
    App& app = rig.app;
    FakeShell shell;
    app.outsideRequest({Request::Kind::Capture, {}});
    app.outsideRequest({Request::Kind::Open, {"/p/a.png", "/p/b c.png"}});
    EXPECT_TRUE(shell.calls().isEmpty());
    app.startup(&shell);
    // The first entry comes from Capture and the other three from Open, which brings the window up
    // before announcing the files. The event carries only a name, so the paths are collected
    // separately from openRequests.
    EXPECT_EQ(shell.calls(), (QStringList{"event:capture-requested", "show", "unminimise", "event:open-requested"}));
    const auto opened = app.units().openRequests.TakeOpenedPictures().value();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].file, "/p/b c.png");

    app.outsideRequest({Request::Kind::Activate, {}});
    EXPECT_EQ(shell.calls().mid(4), (QStringList{"show", "unminimise"}));
}
