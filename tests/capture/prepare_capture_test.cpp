// Hiding the program before a shot, with a fake window system.
#include <gtest/gtest.h>

#include <chrono>

#include "app/fake_shell.h"
#include "capture/capture.h"
#include "capture/fakes.h"
#include "shell/shell_link.h"

using namespace quorvane;
using namespace quorvane::testing;
using namespace std::chrono;

namespace {

// Members are built in declaration order, so capture must stay below the screen, windows and link
// it is given. Until start() runs, the link has no shell.
struct Rig {
    FakeScreen screen;
    FakeWindows windowsDouble;
    FakeShell shell;
    ShellLink link;
    Capture capture{screen, windowsDouble, link};
    FakeWindows* windows = &windowsDouble;
    // What the App's start-up does for the units: publish the shell.
    void start() { link.set(&shell); }
};

double msOf(const std::function<void()>& f) {
    const auto t0 = steady_clock::now();
    f();
    return duration<double, std::milli>(steady_clock::now() - t0).count();
}

}  // namespace

TEST(PrepareCapture, DoesNothingBeforeStartUp) {
    Rig s;
    s.capture.PrepareCapture();
    EXPECT_EQ(s.windows->looks, 0);
    EXPECT_TRUE(s.shell.calls().isEmpty());
}

TEST(PrepareCapture, HidesTheWindowAndWaitsUntilItIsOffScreenThenSettles) {
    Rig s;
    s.start();
    // The window leaves the screen a few looks after the hide request.
    s.windows->windows = {1, 2};
    s.windows->onScreen = {1};
    int looks = 0;
    // The first three looks still find window 1; the fourth finds the screen empty.
    s.windows->onLook = [&] {
        if (++looks == 4) s.windows->setOnScreen({});
    };
    const double ms = msOf([&] { s.capture.PrepareCapture(); });
    EXPECT_EQ(s.shell.calls(), QStringList{"hide"});
    EXPECT_FALSE(s.capture.anyProcessWindowOnScreen());
    // 130 + 24 - 2 = 152 ms, with 2 ms of slack for timer rounding. There is no upper bound, since
    // a busy machine may take longer.
    EXPECT_GE(ms, 130 + 3 * 8 - 2) << "three 8 ms polls, then the 110 + 20 ms settle";
}

TEST(PrepareCapture, GivesUpAfterTheDeadlineWhenAWindowStays) {
    Rig s;
    s.start();
    s.windows->windows = {1, 2};
    s.windows->onScreen = {2};  // a second window nothing hides
    const double ms = msOf([&] { s.capture.PrepareCapture(); });
    // A lower bound of 1498 ms: the wait must last to its deadline, because window 2 never leaves.
    EXPECT_GE(ms, 1500 - 2);
    EXPECT_TRUE(s.capture.anyProcessWindowOnScreen());
}

TEST(AnyProcessWindowOnScreen, LooksAtEveryWindowInOrderAndStopsAtTheFirst) {
    Rig s;
    s.windows->windows = {5, 6, 7};
    s.windows->onScreen = {6};
    EXPECT_TRUE(s.capture.anyProcessWindowOnScreen());
    // Window 5 is off screen and 6 is on it, so 7 is not looked at. The count is read before the
    // second scan adds to it.
    EXPECT_EQ(s.windows->looks, 2);
    s.windows->onScreen = {};
    EXPECT_FALSE(s.capture.anyProcessWindowOnScreen());
}
