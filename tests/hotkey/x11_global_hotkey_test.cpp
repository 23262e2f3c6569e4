// The X11 key grab against a real X server (a private Xvfb): presses with every lock state,
// one report per press, refusal of a combination another client holds, release on withdraw.
#include "platform/global_hotkey.h"
#include "support/xvfb_display.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace quorvane::platform {
namespace {

using namespace std::chrono_literals;

constexpr xcb_keysym_t kKeysymS = 's';
constexpr int kNumLockMask = XCB_MOD_MASK_2;  // where Xvfb's default keymap binds it

void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

/// Waits until the counter reaches `expected`, then a little longer so that a surplus
/// report would show up too.
int settledCount(const std::atomic<int>& count, int expected) {
    for (int i = 0; i < 100 && count.load() < expected; ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(150ms);
    return count.load();
}

/// Another program on the same server, holding grabs of its own.
class OtherClient {
public:
    OtherClient() : conn_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kKeysymS);
        keycodeS_ = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
    }
    ~OtherClient() { xcb_disconnect(conn_); }

    /// True when the server granted the grab of S with exactly these modifier bits.
    bool grabS(int mask) {
        xcb_generic_error_t* err = xcb_request_check(
            conn_, xcb_grab_key_checked(conn_, 1, root_, mask, keycodeS_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(err);
        return err == nullptr;
    }

private:
    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
    xcb_keycode_t keycodeS_ = 0;
};

class X11GlobalHotkeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new testing::XvfbDisplay(60, 69); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(display_->ok()) << "no free display for Xvfb";
        hotkeys_ = makeGlobalHotkeys();
    }

    HotkeyRegistrationResult registerCounting(unsigned modifiers, int keyCode) {
        return hotkeys_->registerHotkey(modifiers, keyCode, [this] { ++presses_; });
    }

    static testing::XvfbDisplay* display_;
    std::unique_ptr<GlobalHotkeys> hotkeys_;
    std::atomic<int> presses_{0};
};
testing::XvfbDisplay* X11GlobalHotkeyTest::display_ = nullptr;

struct Combination {
    const char* name;
    unsigned modifiers;
    int keyCode;
    const char* keys;       // what xdotool presses
    const char* nearMiss;   // the same key with other modifiers: must not count
};

TEST_F(X11GlobalHotkeyTest, EveryPressCountsOnceWhateverTheLocks) {
    const Combination combinations[] = {
        {"Ctrl+Shift+S", kHotkeyCtrl | kHotkeyShift, 'S', "ctrl+shift+s", "ctrl+s"},
        {"Win+F5", kHotkeyWin, 0x74, "super+F5", "F5"},
        {"Alt+1", kHotkeyAlt, '1', "alt+1", "ctrl+alt+1"},
    };
    for (const Combination& c : combinations) {
        SCOPED_TRACE(c.name);
        presses_ = 0;
        HotkeyRegistrationResult r = registerCounting(c.modifiers, c.keyCode);
        ASSERT_TRUE(r.registration) << r.error;

        int expected = 0;
        // Caps Lock, then Num Lock on top, then Caps Lock off again: all four lock states.
        for (const char* toggle : {"", "Caps_Lock", "Num_Lock", "Caps_Lock"}) {
            SCOPED_TRACE(toggle);
            if (*toggle) xdotool(std::string("key ") + toggle);
            xdotool(std::string("key ") + c.keys);
            EXPECT_EQ(settledCount(presses_, ++expected), expected);
        }
        xdotool("key Num_Lock");  // back to no locks for the next combination

        xdotool(std::string("key ") + c.nearMiss);
        EXPECT_EQ(settledCount(presses_, expected + 1), expected);

        // Held down with auto-repeat, every repeated key-down is a press of its own.
        xdotool(std::string("key --repeat 3 --delay 60 ") + c.keys);
        EXPECT_EQ(settledCount(presses_, expected + 3), expected + 3);
        r.registration->withdraw();
    }
}

TEST_F(X11GlobalHotkeyTest, CombinationHeldElsewhereIsRefusedAndLeavesNoGrab) {
    const int ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    OtherClient holder;
    // Holding a single lock variant is enough to refuse the whole combination.
    ASSERT_TRUE(holder.grabS(ctrlShift | kNumLockMask));

    HotkeyRegistrationResult r = registerCounting(kHotkeyCtrl | kHotkeyShift, 'S');
    EXPECT_FALSE(r.registration);
    EXPECT_NE(r.error.find("BadAccess"), std::string::npos) << r.error;

    // Variants our attempt may have been granted before the refusal are free again.
    OtherClient third;
    EXPECT_TRUE(third.grabS(ctrlShift));
    EXPECT_TRUE(third.grabS(ctrlShift | XCB_MOD_MASK_LOCK));
    EXPECT_TRUE(third.grabS(ctrlShift | XCB_MOD_MASK_LOCK | kNumLockMask));
}

TEST_F(X11GlobalHotkeyTest, WithdrawReleasesEveryVariantAndStopsReports) {
    HotkeyRegistrationResult r = registerCounting(kHotkeyCtrl | kHotkeyShift, 'S');
    ASSERT_TRUE(r.registration) << r.error;
    {
        OtherClient rival;
        EXPECT_FALSE(rival.grabS(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    }
    r.registration->withdraw();
    r.registration->withdraw();  // a second withdraw is harmless

    OtherClient next;
    for (int locks : {0, int{XCB_MOD_MASK_LOCK}, kNumLockMask, XCB_MOD_MASK_LOCK | kNumLockMask})
        EXPECT_TRUE(next.grabS(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | locks)) << "locks " << locks;
    xdotool("key ctrl+shift+s");
    EXPECT_EQ(settledCount(presses_, 1), 0);
}

TEST_F(X11GlobalHotkeyTest, DestroyingARegistrationWithdrawsIt) {
    registerCounting(kHotkeyCtrl | kHotkeyShift, 'S').registration.reset();
    HotkeyRegistrationResult again = registerCounting(kHotkeyCtrl | kHotkeyShift, 'S');
    EXPECT_TRUE(again.registration) << again.error;
}

}  // namespace
}  // namespace quorvane::platform
