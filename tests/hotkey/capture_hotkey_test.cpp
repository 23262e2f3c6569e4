// SetCaptureHotkey and its companions over a fake key-grab facility: what is registered,
// what a failure leaves behind, the event every press sends, and a desktop that binds the key
// itself, with the program's entry in its keyboard settings over a fake of those.
#include "app/app.h"
#include "app/fake_shell.h"
#include "app/operations.h"
#include "platform/desktop.h"
#include "support/operation_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;

/// What the fake desktop holds: at most one combination, with the press it reports.
struct Desktop {
    std::mutex mutex;
    bool registered = false;
    unsigned modifiers = 0;
    int keyCode = 0;
    int withdrawals = 0;
    std::string refuseWith;  // when set, the next registration is refused with this reason
    std::function<void()> press;
    int attempts = 0;  // calls of registerHotkey
    // When set, the desktop binds the key to this command and every grab is refused.
    std::optional<std::string> bindsTo;
};

class FakeRegistration : public platform::HotkeyRegistration {
public:
    explicit FakeRegistration(Desktop& d) : desktop_(d) {}
    // Dropping the registration withdraws it unless that has already happened, so the Desktop it
    // refers to must outlive it.
    ~FakeRegistration() override { withdraw(); }
    void withdraw() override {
        std::lock_guard lock(desktop_.mutex);
        // Makes withdrawal one-shot. Without it, an explicit withdraw() followed by the destructor
        // would count twice, and could clear a combination that another registration has put in
        // place since.
        if (done_) return;
        done_ = true;
        desktop_.registered = false;
        desktop_.press = nullptr;
        ++desktop_.withdrawals;
    }

private:
    Desktop& desktop_;
    bool done_ = false;
};

class FakeHotkeys : public platform::GlobalHotkeys {
public:
    explicit FakeHotkeys(Desktop& d) : desktop_(d) {}
    platform::CaptureKeyWay captureKeyWay() override {
        std::lock_guard lock(desktop_.mutex);
        if (desktop_.bindsTo) return {platform::CaptureKeyWay::Kind::Desktop, *desktop_.bindsTo};
        return {};
    }
    platform::HotkeyRegistrationResult registerHotkey(unsigned modifiers, int keyCode,
                                                      std::function<void()> onPress) override {
        std::lock_guard lock(desktop_.mutex);
        ++desktop_.attempts;
        if (desktop_.bindsTo) return {nullptr, "no grabs here"};
        if (!desktop_.refuseWith.empty()) return {nullptr, std::exchange(desktop_.refuseWith, {})};
        EXPECT_FALSE(desktop_.registered) << "the old combination must be withdrawn first";
        desktop_.registered = true;
        desktop_.modifiers = modifiers;
        desktop_.keyCode = keyCode;
        desktop_.press = std::move(onPress);
        return {std::make_unique<FakeRegistration>(desktop_), {}};
    }

private:
    Desktop& desktop_;
};

/// What the fake keyboard settings hold: the program's entry, if any.
struct KeyboardSettings {
    bool offered = true;
    bool present = false;
    QString command;
    unsigned modifiers = 0;
    int keyCode = 0;
    QString refuseWith;  // when set, every read and write fails with this reason
    int writes = 0;      // calls of put and remove
};

class FakeShortcut : public platform::DesktopShortcut {
public:
    explicit FakeShortcut(KeyboardSettings& s) : settings_(s) {}
    bool offered() override { return settings_.offered; }
    Result<bool> present() override {
        if (!settings_.refuseWith.isEmpty()) return Error(settings_.refuseWith);
        return settings_.present;
    }
    Status put(const QString& command, unsigned modifiers, int keyCode) override {
        ++settings_.writes;
        if (!settings_.refuseWith.isEmpty()) return Error(settings_.refuseWith);
        settings_.present = true;
        settings_.command = command;
        settings_.modifiers = modifiers;
        settings_.keyCode = keyCode;
        return {};
    }
    Status remove() override {
        ++settings_.writes;
        if (!settings_.refuseWith.isEmpty()) return Error(settings_.refuseWith);
        settings_ = KeyboardSettings{settings_.offered, false, {}, 0, 0, {}, settings_.writes};
        return {};
    }

private:
    KeyboardSettings& settings_;
};

/// A desktop with nothing in it but the fake key grab and, when given, the fake keyboard
/// settings.
platform::Desktop desktopWith(Desktop& keys, KeyboardSettings* settings = nullptr) {
    platform::Desktop d = platform::nullDesktop();
    d.hotkeys = std::make_unique<FakeHotkeys>(keys);
    if (settings) d.shortcut = std::make_unique<FakeShortcut>(*settings);
    return d;
}

/// An App on a desktop that binds the key to `bindsTo` (grabs it without one), with fake
/// keyboard settings that take an entry of the program's or not.
struct AppOnDesktop {
    AppOnDesktop(std::optional<std::string> bindsTo, bool takesEntry) {
        keys.bindsTo = std::move(bindsTo);  // read on each call, so after the App is made
        settings.offered = takesEntry;
    }
    Desktop keys;
    KeyboardSettings settings;
    platform::Desktop desktop = desktopWith(keys, &settings);
    App app{desktop};
};

class CaptureHotkeyTest : public ::testing::Test {
protected:
    CaptureHotkey& hotkey() { return app_.units().captureHotkey; }

    void press() {
        std::function<void()> handler;
        {
            // The handler is copied under the lock but called after its release: registering and
            // withdrawing take the same non-recursive mutex, so a press that led to either would
            // deadlock.
            std::lock_guard lock(desktop_.mutex);
            handler = desktop_.press;
        }
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(handler) << "nothing registered";
        handler();
    }

    int captureEvents() const { return static_cast<int>(shell_.calls().count("event:tray-capture")); }

    // Polls up to 200 times at 10 ms, about two seconds, and returns the count it ends with, so a
    // shortfall shows in the caller's comparison.
    int waitForCaptureEvents(int n) const {
        for (int i = 0; i < 200 && captureEvents() < n; ++i) std::this_thread::sleep_for(10ms);
        return captureEvents();
    }

    // Declaration order matters: platform_ is built from desktop_, and app_ from platform_.
    // Destruction runs backwards, so a registration dropped along with app_ still finds desktop_
    // alive.
    Desktop desktop_;
    FakeShell shell_;
    platform::Desktop platform_ = desktopWith(desktop_);
    App app_{platform_};
};

TEST_F(CaptureHotkeyTest, RegistersTheParsedCombination) {
    struct Case {
        const char* text;
        unsigned modifiers;
        int keyCode;
        const char* normalized;
    };
    // Empty text gives the default, Ctrl+Shift+S. A repeated modifier sets the same bit once but
    // stays in the normalized text, as in ALT+ALT+1. F12 is 0x7B, eleven above F1 at 0x70.
    const Case cases[] = {
        {"Ctrl+Shift+S", platform::kHotkeyCtrl | platform::kHotkeyShift, 'S', "CTRL+SHIFT+S"},
        {" ctrl + shift + s ", platform::kHotkeyCtrl | platform::kHotkeyShift, 'S', "CTRL + SHIFT + S"},
        {"", platform::kHotkeyCtrl | platform::kHotkeyShift, 'S', "CTRL+SHIFT+S"},
        {"Win+Alt+F12", platform::kHotkeyWin | platform::kHotkeyAlt, 0x7B, "WIN+ALT+F12"},
        {"Alt+Alt+1", platform::kHotkeyAlt, '1', "ALT+ALT+1"},
        {"S", 0, 'S', "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<QString> r = hotkey().SetCaptureHotkey(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        EXPECT_EQ(r.value().toStdString(), c.normalized);
        EXPECT_TRUE(desktop_.registered);
        EXPECT_EQ(desktop_.modifiers, c.modifiers);
        EXPECT_EQ(desktop_.keyCode, c.keyCode);
    }
    // Six cases share one fixture: the first finds nothing registered, the other five each replace
    // a registration. The first three name the same combination, so even an unchanged one is
    // withdrawn and registered again.
    EXPECT_EQ(desktop_.withdrawals, 5) << "each new combination withdraws the one before";
}

TEST_F(CaptureHotkeyTest, TextThatDoesNotParseKeepsTheOldCombination) {
    ASSERT_TRUE(hotkey().SetCaptureHotkey("Ctrl+Shift+S").ok());
    for (const char* bad : {"Ctrl+F13", "Hyper+S", "Ctrl+Space", "Ctrl+Shift+"}) {
        SCOPED_TRACE(bad);
        Result<QString> r = hotkey().SetCaptureHotkey(bad);
        ASSERT_FALSE(r.ok());
        // That prefix marks a refusal by the desktop, so its absence shows the text failed
        // earlier, at parsing.
        EXPECT_FALSE(r.error().text().startsWith("register hotkey failed"));
    }
    EXPECT_EQ(hotkey().SetCaptureHotkey("Ctrl+F13").error().text(), "unsupported function key: F13");
    EXPECT_TRUE(desktop_.registered);
    EXPECT_EQ(desktop_.keyCode, 'S');
    // Zero withdrawals shows that the text is parsed before the old combination is given up.
    EXPECT_EQ(desktop_.withdrawals, 0);
}

TEST_F(CaptureHotkeyTest, RefusedCombinationLeavesNoneRegistered) {
    ASSERT_TRUE(hotkey().SetCaptureHotkey("Ctrl+Shift+S").ok());
    desktop_.refuseWith = "BadAccess (taken)";
    Result<QString> r = hotkey().SetCaptureHotkey("Ctrl+Shift+X");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "register hotkey failed: BadAccess (taken)");
    // The desktop's bare reason stays available as the cause, beneath the prefixed text.
    ASSERT_NE(r.error().cause(), nullptr);
    EXPECT_EQ(r.error().cause()->text(), "BadAccess (taken)");
    EXPECT_FALSE(desktop_.registered) << "the old combination was withdrawn before the attempt";

    // Nothing left to withdraw; a later registration starts from scratch.
    hotkey().withdraw();
    // The single withdrawal is Ctrl+Shift+S making way for the refused attempt; the explicit
    // withdraw() adds none.
    EXPECT_EQ(desktop_.withdrawals, 1);
    EXPECT_TRUE(hotkey().SetCaptureHotkey("Ctrl+Shift+X").ok());
}

TEST_F(CaptureHotkeyTest, EveryPressSendsItsOwnCaptureEventLater) {
    app_.startup(&shell_);
    ASSERT_TRUE(hotkey().SetCaptureHotkey("Ctrl+Shift+S").ok());
    press();
    press();
    // The event waits for its delay: right after the presses nothing has been sent.
    EXPECT_EQ(captureEvents(), 0);
    // Two presses made before the first delay has run out must still give two events, not one
    // merged event. The further 300 ms gives a surplus event time to appear.
    EXPECT_EQ(waitForCaptureEvents(2), 2);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(captureEvents(), 2) << shell_.calls().join(',').toStdString();
}

TEST_F(CaptureHotkeyTest, PressBeforeStartupSendsNothing) {
    ASSERT_TRUE(hotkey().SetCaptureHotkey("Ctrl+Shift+S").ok());
    press();
    // Tries the direct route as well as the delayed one; the wait below leaves time for the event
    // of the press.
    hotkey().captureEvent().sendNow();
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(shell_.calls().isEmpty()) << shell_.calls().join(',').toStdString();
}

TEST_F(CaptureHotkeyTest, ShutdownWithdrawsTheCombination) {
    app_.startup(&shell_);
    ASSERT_TRUE(hotkey().SetCaptureHotkey("Alt+1").ok());
    // app_ is still alive at the checks below, so the second withdrawal must come from shutdown()
    // itself and not from a destructor.
    app_.shutdown();
    EXPECT_FALSE(desktop_.registered);
    EXPECT_EQ(desktop_.withdrawals, 2) << "the start-up default, then Alt+1";
}

TEST_F(CaptureHotkeyTest, StartupRegistersTheDefaultAndIgnoresARefusal) {
    app_.startup(&shell_);
    EXPECT_TRUE(desktop_.registered);
    EXPECT_EQ(desktop_.modifiers, platform::kHotkeyCtrl | platform::kHotkeyShift);
    EXPECT_EQ(desktop_.keyCode, 'S');

    // A separate desktop and App are needed because app_ has already started and registered on
    // desktop_.
    Desktop taken;
    taken.refuseWith = "BadAccess";
    platform::Desktop takenDesktop = desktopWith(taken);
    App second(takenDesktop);
    FakeShell shell;
    second.startup(&shell);  // must neither fail nor report anything
    // The refusal is used up by the first attempt, so a second attempt during start-up would have
    // registered and turned this true.
    EXPECT_FALSE(taken.registered);
    EXPECT_TRUE(shell.calls().isEmpty());
}

TEST_F(CaptureHotkeyTest, ThePagesCombinationWinsOverTheStartupDefaultWhicheverComesFirst) {
    // The page was quicker than start-up: its saved combination stays.
    ASSERT_TRUE(hotkey().SetCaptureHotkey(QStringLiteral("Alt+F9")).ok());
    app_.startup(&shell_);
    EXPECT_TRUE(desktop_.registered);
    EXPECT_EQ(desktop_.modifiers, platform::kHotkeyAlt);
    // 0x78 is F9, eight above F1 at 0x70.
    EXPECT_EQ(desktop_.keyCode, 0x78);

    // Start-up first, the page after: the page's replaces the default.
    Desktop keys;
    platform::Desktop other = desktopWith(keys);
    App later(other);
    FakeShell shell;
    later.startup(&shell);
    // Confirms that the default was in place first, so the checks below see a real replacement.
    EXPECT_EQ(keys.keyCode, 'S');
    ASSERT_TRUE(later.units().captureHotkey.SetCaptureHotkey(QStringLiteral("Alt+F9")).ok());
    EXPECT_EQ(keys.modifiers, platform::kHotkeyAlt);
    EXPECT_EQ(keys.keyCode, 0x78);
}

TEST_F(CaptureHotkeyTest, ShutdownDropsAPressStillWaiting) {
    app_.startup(&shell_);
    // Start-up has registered the default, so there is a handler to press without calling
    // SetCaptureHotkey.
    press();
    app_.shutdown();  // the shell goes away right after this returns
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(captureEvents(), 0) << shell_.calls().join(',').toStdString();
}

TEST_F(CaptureHotkeyTest, PendingPressIsDroppedWhenTheAppEnds) {
    Desktop desktop;
    FakeShell shell;
    platform::Desktop platform = desktopWith(desktop);
    auto app = std::make_unique<App>(platform);
    app->startup(&shell);
    app->units().captureHotkey.captureEvent().sendLater();
    // shutdown() is deliberately not called: destroying the App has to drop the waiting event by
    // itself. The shell outlives the App, so a late event would still be counted.
    app.reset();  // must not wait the delay out into a destroyed App, nor crash
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(shell.calls().count("event:tray-capture"), 0);
}

// Where the desktop binds the key, every SetCaptureHotkey says which command to bind, whatever
// the text, and nothing is ever grabbed: not at start-up, not on the page's request.
TEST(CaptureHotkeyBoundByDesktop, SaysWhichCommandToBindAndGrabsNothing) {
    Desktop keys;
    keys.bindsTo = "'/opt/My Apps/quorvane' --capture";
    platform::Desktop desktop = desktopWith(keys);
    App app(desktop);
    FakeShell shell;
    app.startup(&shell);
    EXPECT_TRUE(shell.calls().isEmpty()) << "start-up reports nothing";

    const QString said = QStringLiteral(
        "register hotkey failed: в сеансе Wayland сочетание клавиш задаётся в настройках клавиатуры рабочего "
        "стола: назначьте его команде «'/opt/My Apps/quorvane' --capture»");
    for (const char* text : {"Ctrl+Shift+S", "", "Hyper+S"}) {
        SCOPED_TRACE(text);
        Result<QString> r = app.units().captureHotkey.SetCaptureHotkey(QString::fromUtf8(text));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), said);
    }
    app.shutdown();
    EXPECT_EQ(keys.attempts, 0);
    EXPECT_EQ(keys.withdrawals, 0);
    EXPECT_TRUE(shell.calls().isEmpty()) << shell.calls().join(',').toStdString();
}

// The page asks the bound operation before it registers anything.
TEST(CaptureHotkeyWay, TellsThePageHowTheKeyWorks) {
    struct Case {
        const char* name;
        std::optional<std::string> bindsTo;
        bool settingsTakeAnEntry;
        QJsonObject answer;
    };
    const Case cases[] = {
        {"grabbed by the program", std::nullopt, false, {{"kind", "grab"}}},
        {"bound by the desktop", "quorvane --capture", false, {{"kind", "desktop"}, {"command", "quorvane --capture"}}},
        {"bound by the desktop, to a path with non-ASCII letters", "/home/пользователь/quorvane --capture", false,
         {{"kind", "desktop"}, {"command", QStringLiteral("/home/пользователь/quorvane --capture")}}},
        {"bound by the desktop, whose keyboard settings take an entry", "quorvane --capture", true,
         {{"kind", "desktop"}, {"command", "quorvane --capture"}, {"offersShortcut", true}}},
        // Where the program grabs the key an entry would only capture twice on every press.
        {"grabbed by the program, on a desktop whose settings take an entry", std::nullopt, true, {{"kind", "grab"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnDesktop on(c.bindsTo, c.settingsTakeAnEntry);
        const OperationTable table = appOperations(on.app);
        const Operation* op = quorvane::testing::findOperation(table, "CaptureHotkeyWay");
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->arity, 0);
        Result<Reply> r = op->invoke(QJsonArray{});
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        EXPECT_EQ(r.value().toJson(), QJsonValue(c.answer));
        EXPECT_EQ(on.keys.attempts, 0) << "asking grabs nothing";
    }
}

/// An App on a desktop that binds the key to kCommand, with fake keyboard settings, and its
/// shortcut operations called as the page calls them.
class DesktopShortcutTest : public ::testing::Test {
protected:
    static constexpr const char* kCommand = "'/opt/My Apps/quorvane' --capture";

    Result<QString> set(bool on, const char* text) {
        const Operation* op = quorvane::testing::findOperation(table_, "SetDesktopShortcut");
        EXPECT_NE(op, nullptr);
        Result<Reply> r = op->invoke(QJsonArray{on, QString::fromUtf8(text)});
        if (!r.ok()) return r.error();
        return r.value().toJson().toString();
    }
    Result<bool> has() { return on_.app.units().captureHotkey.HasDesktopShortcut(); }

    AppOnDesktop on_{kCommand, true};
    KeyboardSettings& settings_ = on_.settings;
    OperationTable table_ = appOperations(on_.app);
};

// On with a combination, on with another, off: the entry runs the capture command on the
// parsed combination, the answer is the normalised text, and nothing is ever grabbed.
TEST_F(DesktopShortcutTest, WritesTheCaptureCommandOnTheCombinationAndRemovesIt) {
    ASSERT_TRUE(has().ok());
    EXPECT_FALSE(*has());
    struct Step {
        bool on;
        const char* text;
        const char* answer;
        unsigned modifiers;
        int keyCode;
    };
    const Step steps[] = {
        {true, "ctrl+shift+s", "CTRL+SHIFT+S", platform::kHotkeyCtrl | platform::kHotkeyShift, 'S'},
        {true, "Win+Alt+F12", "WIN+ALT+F12", platform::kHotkeyWin | platform::kHotkeyAlt, 0x7B},
        {true, "", "CTRL+SHIFT+S", platform::kHotkeyCtrl | platform::kHotkeyShift, 'S'},
        {false, "Alt+1", "", 0, 0},  // off ignores the text
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.on ? "on " : "off ") + s.text);
        Result<QString> r = set(s.on, s.text);
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        EXPECT_EQ(r.value().toStdString(), s.answer);
        EXPECT_EQ(settings_.present, s.on);
        EXPECT_EQ(settings_.command.toStdString(), s.on ? kCommand : "");
        EXPECT_EQ(settings_.modifiers, s.modifiers);
        EXPECT_EQ(settings_.keyCode, s.keyCode);
        Result<bool> shown = has();
        ASSERT_TRUE(shown.ok());
        EXPECT_EQ(*shown, s.on) << "the state is read back from the desktop's settings";
    }
    EXPECT_EQ(on_.keys.attempts, 0);
}

// Every failure names what failed and why, and a refused text writes nothing.
TEST_F(DesktopShortcutTest, FailuresSayWhatAndWhy) {
    struct Case {
        const char* name;
        std::optional<std::string> bindsTo;  // the desktop's way with the key
        bool offered;
        const char* refuseWith;
        bool on;
        const char* text;
        std::string error;
        int writes;
    };
    const std::string add = "не удалось добавить сочетание: ";
    const std::string remove = "не удалось убрать сочетание: ";
    const std::string notTaken = "настройки клавиатуры этого рабочего стола не принимают сочетаний программы";
    const Case cases[] = {
        {"settings that take no entry", kCommand, false, "", true, "Ctrl+Shift+S", add + notTaken, 0},
        {"a program that grabs the key", std::nullopt, true, "", true, "Ctrl+Shift+S", add + notTaken, 0},
        {"off, settings that take no entry", kCommand, false, "", false, "", remove + notTaken, 0},
        {"a key the grammar lacks", kCommand, true, "", true, "Ctrl+Space", add + "unsupported key: SPACE", 0},
        {"the desktop refuses the write", kCommand, true, "настройка custom-keybindings закрыта для изменений", true,
         "Ctrl+Shift+S", add + "настройка custom-keybindings закрыта для изменений", 1},
        {"the desktop refuses the removal", kCommand, true, "dconf не сохранил изменение", false, "",
         remove + "dconf не сохранил изменение", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnDesktop on(c.bindsTo, c.offered);
        on.settings.refuseWith = QString::fromUtf8(c.refuseWith);
        Result<QString> r = on.app.units().captureHotkey.SetDesktopShortcut(c.on, QString::fromUtf8(c.text));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text().toStdString(), c.error);
        EXPECT_EQ(on.settings.writes, c.writes);
        EXPECT_FALSE(on.settings.present);
    }
}

TEST_F(DesktopShortcutTest, ReadingTheSettings) {
    settings_.present = true;
    Result<bool> on = has();
    ASSERT_TRUE(on.ok());
    EXPECT_TRUE(*on);

    settings_.refuseWith = QStringLiteral("GIO хранит настройки только в памяти программы");
    Result<bool> refused = has();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              QStringLiteral("не удалось прочитать сочетание: GIO хранит настройки только в памяти программы"));

    // Settings that take no entry have none, and are not asked.
    settings_.offered = false;
    Result<bool> none = has();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace quorvane
