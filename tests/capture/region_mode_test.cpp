// Region mode: the main window covers a display and goes back, with a fake window system.
#include <gtest/gtest.h>

#include "app/fake_shell.h"
#include "capture/fakes.h"
#include "capture/region_mode.h"
#include "shell/shell_link.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Members are built in declaration order, so regionMode must stay below the doubles and the link
// it is given. With started false the link has no shell, as before start-up.
struct Rig {
    // Right and bottom are exclusive: the second display spans x from 1920 to 3199 and is
    // 1280x1024.
    FakeScreen screen{std::vector<ScreenRect>{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}};
    FakeWindows windowsDouble;
    FakeShell shell;
    ShellLink link;
    RegionMode regionMode{screen, windowsDouble, link};
    FakeWindows* windows = &windowsDouble;
    // Started: the shell is published, as the App's start-up does.
    explicit Rig(bool started = true) {
        if (started) link.set(&shell);
    }
};

}  // namespace

struct EnterErrorCase {
    const char* name;
    bool started;
    // Signed, so that a negative index can be tried as well.
    qint64 index;
    const char* error;
};

void PrintTo(const EnterErrorCase& c, std::ostream* os) { *os << c.name; }

class EnterRegionModeErrors : public ::testing::TestWithParam<EnterErrorCase> {};

// Each refusal must come with its exact message and leave the placement and the topmost state as
// they were.
TEST_P(EnterRegionModeErrors, LeaveTheWindowAlone) {
    Rig s(GetParam().started);
    const platform::WindowPlacement before = s.windows->current;
    Status r = s.regionMode.EnterRegionMode(GetParam().index);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QString::fromUtf8(GetParam().error));
    EXPECT_EQ(s.windows->current, before);
    EXPECT_FALSE(s.windows->topmost);
    // Nothing was saved, so leaving the mode does nothing.
    s.regionMode.ExitRegionMode();
    EXPECT_FALSE(s.windows->calls().join(' ').contains("restore"));
}

// With two displays, 2 is the first index out of range. The lambda names the cases, and GoogleTest
// accepts only letters, digits and underscores there, without duplicates.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterRegionModeErrors,
    ::testing::Values(EnterErrorCase{"notStarted", false, 0, "окно недоступно"},
                      EnterErrorCase{"indexTooLarge", true, 2, "экран 2 вне диапазона"},
                      EnterErrorCase{"negativeIndex", true, -1, "экран -1 вне диапазона"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnterRegionMode, CoversTheDisplayOnTopAndExitPutsEverythingBack) {
    Rig s;
    s.windows->current = {{100, 80, 1300, 880}, true, false, false};  // maximised
    ASSERT_TRUE(s.regionMode.EnterRegionMode(1).ok());
    EXPECT_EQ(s.windows->current.normal, (ScreenRect{1920, 0, 3200, 1024}));
    EXPECT_TRUE(s.windows->topmost);

    s.regionMode.ExitRegionMode();
    // Compares the flags along with the rectangle, so the window must come back maximised and not
    // just at its old size.
    EXPECT_EQ(s.windows->current, (platform::WindowPlacement{{100, 80, 1300, 880}, true, false, false}));
    EXPECT_FALSE(s.windows->topmost);

    s.regionMode.ExitRegionMode();  // a second exit finds nothing saved
    // The exact log shows the order, the placement read before the window is moved, and a single
    // restore for the two exits.
    EXPECT_EQ(s.windows->calls(),
              (QStringList{"placement:1", "cover:1 1920,0 1280x1024", "restore:1"}));
}

TEST(EnterRegionMode, ShowsHiddenWindowsWithoutActivatingThemFirst) {
    Rig s;
    s.windows->windows = {1, 2};
    s.windows->onScreen = {};
    ASSERT_TRUE(s.regionMode.EnterRegionMode(0).ok());
    const QStringList calls = s.windows->calls();
    // Both hidden windows are shown, in list order, before anything else happens; the covering
    // that ends the log goes to window 1.
    EXPECT_EQ(calls.mid(0, 2), (QStringList{"showNoActivate:1", "showNoActivate:2"}));
    EXPECT_EQ(calls.last(), "cover:1 0,0 1920x1080");
}

TEST(EnterRegionMode, WaitsForTheWindowManagerToMapTheShownWindow) {
    // On X11 a shown window turns viewable a moment after the request, once the window
    // manager has mapped it: the first looks after showing still find nothing.
    Rig s;
    s.windows->onScreen = {};
    // The show request is logged but changes nothing by itself, so the hook below decides when the
    // window appears.
    s.windows->showMakesVisible = false;
    int looksAfterShow = 0;
    s.windows->onLook = [&] {
        // The log is tested first, so looks made before the show request are not counted. Window 1
        // appears at the fourth look after it, and entering succeeds only if it keeps looking that
        // long.
        if (s.windows->calls().contains("showNoActivate:1") && ++looksAfterShow == 4) s.windows->onScreen = {1};
    };
    ASSERT_TRUE(s.regionMode.EnterRegionMode(0).ok());
    EXPECT_EQ(s.windows->calls().last(), "cover:1 0,0 1920x1080");
}

TEST(EnterRegionMode, FailsWhenNoWindowComesOnScreen) {
    Rig s;
    s.windows->onScreen = {};
    s.windows->showMakesVisible = false;
    Status r = s.regionMode.EnterRegionMode(0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("окно программы не найдено"));
    // The log ends with the show request: without a window on screen no placement is read and
    // nothing is covered.
    EXPECT_EQ(s.windows->calls(), QStringList{"showNoActivate:1"});
}

TEST(EnterRegionMode, FailsWithoutMovingWhenThePlacementCannotBeRead) {
    Rig s;
    s.windows->placementReadable = false;
    Status r = s.regionMode.EnterRegionMode(0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("не удалось запомнить положение окна"));
    EXPECT_FALSE(s.windows->topmost);
    s.regionMode.ExitRegionMode();
    // Without a saved placement there is no way back, so neither a cover nor, on exit, a restore
    // may follow the failed read.
    EXPECT_EQ(s.windows->calls(), QStringList{"placement:1"});
}

// There is one saved placement, not a stack. The second enter saves the rectangle covering display
// 0, so the exit returns there and not to the placement before the first enter.
TEST(EnterRegionMode, ASecondEnterSavesTheCoveringPlacement) {
    Rig s;
    ASSERT_TRUE(s.regionMode.EnterRegionMode(0).ok());
    ASSERT_TRUE(s.regionMode.EnterRegionMode(1).ok());
    s.regionMode.ExitRegionMode();
    EXPECT_EQ(s.windows->current.normal, (ScreenRect{0, 0, 1920, 1080}));
}

TEST(ExitRegionMode, WithoutEnterDoesNothing) {
    // Without a shell as well, leaving the mode must not touch the windows.
    Rig s(false);
    s.regionMode.ExitRegionMode();
    EXPECT_TRUE(s.windows->calls().isEmpty());
}
