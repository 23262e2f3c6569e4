// The global-hotkey facility on X11: a passive key grab on the root window, held by a
// connection of its own and served by a thread of its own. Nothing else uses that connection,
// so the thread blocks on it without locks.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "platform/global_hotkey.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/xcb_connection.h"

namespace quorvane::platform {
namespace x11 {
namespace {

constexpr xcb_keysym_t kKeysymF1 = 0xffbe;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;
constexpr std::uint8_t kBadAccess = 10;

/// The keysym of a virtual-key code of the hotkey grammar, or 0.
xcb_keysym_t keysymFor(int keyCode) {
    if (keyCode >= 'A' && keyCode <= 'Z') return static_cast<xcb_keysym_t>(keyCode - 'A' + 'a');
    if (keyCode >= '0' && keyCode <= '9') return static_cast<xcb_keysym_t>(keyCode);
    if (keyCode >= 0x70 && keyCode <= 0x7B) return kKeysymF1 + static_cast<xcb_keysym_t>(keyCode - 0x70);
    return 0;
}

std::uint16_t xModifiers(unsigned modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & kHotkeyCtrl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kHotkeyShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kHotkeyAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & kHotkeyWin) mask |= XCB_MOD_MASK_4;
    return mask;
}

/// The modifier bit Num Lock is bound to on this server (usually Mod2), or 0.
std::uint16_t numLockMask(xcb_connection_t* conn, xcb_key_symbols_t* symbols) {
    XcbPtr<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(symbols, kKeysymNumLock));
    if (!numLockCodes) return 0;
    XcbPtr<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
    if (!mapping) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < perModifier; ++i)
            for (const xcb_keycode_t* nl = numLockCodes.get(); *nl != XCB_NO_SYMBOL; ++nl)
                if (codes[mod * perModifier + i] == *nl) return static_cast<std::uint16_t>(1u << mod);
    return 0;
}

std::string describeXError(std::uint8_t code) {
    if (code == kBadAccess)
        return "X server refused the key grab: BadAccess (another client already grabs this combination)";
    return "X server refused the key grab: X error " + std::to_string(code);
}

class X11HotkeyRegistration final : public HotkeyRegistration {
public:
    X11HotkeyRegistration(unsigned modifiers, int keyCode, std::function<void()> onPress)
        : modifiers_(xModifiers(modifiers)), keyCode_(keyCode), onPress_(std::move(onPress)) {}

    ~X11HotkeyRegistration() override { withdraw(); }

    /// Connects, grabs every variant and starts listening; the reason on failure.
    std::string start() {
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return "cannot create the wake-up descriptor: " + std::string(std::strerror(errno));
        std::promise<std::string> grabbed;
        std::future<std::string> outcome = grabbed.get_future();
        thread_ = std::thread([this, grabbed = std::move(grabbed)]() mutable { run(grabbed); });
        std::string error = outcome.get();
        if (!error.empty()) {
            thread_.join();  // the thread ends on its own after a failed grab
            closeWake();
        }
        return error;
    }

    void withdraw() override {
        if (!thread_.joinable()) return;
        const std::uint64_t one = 1;
        // The thread waits on this descriptor too; a full counter is still a wake-up.
        (void)!write(wake_, &one, sizeof one);
        thread_.join();
        closeWake();
    }

private:
    void run(std::promise<std::string>& grabbed) {
        XcbConnection conn;
        std::string error = grab(conn);
        grabbed.set_value(error);
        if (!error.empty()) return;
        listen(conn);
        ungrab(conn);
    }

    std::string grab(XcbConnection& conn) {
        if (!conn.ok()) return "cannot connect to the X server";
        xcb_screen_t* screen = conn.screen();
        if (!screen) return "the X server reports no screen";
        root_ = screen->root;

        const xcb_keysym_t keysym = keysymFor(keyCode_);
        if (keysym == 0) return "no X key for key code " + std::to_string(keyCode_);
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn.get());
        if (!symbols) return "cannot read the keyboard mapping";
        XcbPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        lockMasks_ = {0, XCB_MOD_MASK_LOCK};
        if (const std::uint16_t numLock = numLockMask(conn.get(), symbols)) {
            numLock_ = numLock;
            lockMasks_.push_back(numLock);
            lockMasks_.push_back(numLock | XCB_MOD_MASK_LOCK);
        }
        xcb_key_symbols_free(symbols);
        for (const xcb_keycode_t* c = codes.get(); c && *c != XCB_NO_SYMBOL; ++c) keycodes_.push_back(*c);
        if (keycodes_.empty()) return "no key of this keyboard produces key code " + std::to_string(keyCode_);

        // Send every grab first and collect the answers afterwards: one round trip, and a
        // refusal of any variant refuses the whole combination.
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t keycode : keycodes_)
            for (std::uint16_t locks : lockMasks_)
                cookies.push_back(xcb_grab_key_checked(conn.get(), 1, root_, modifiers_ | locks, keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::string refusal;
        for (xcb_void_cookie_t cookie : cookies) {
            XcbPtr<xcb_generic_error_t> err(xcb_request_check(conn.get(), cookie));
            if (err && refusal.empty()) refusal = describeXError(err->error_code);
        }
        if (!refusal.empty()) {
            // Some variants may have been granted; leave none of ours behind.
            ungrab(conn);
            return refusal;
        }
        return {};
    }

    void ungrab(XcbConnection& conn) {
        if (!conn.ok()) return;
        for (xcb_keycode_t keycode : keycodes_)
            for (std::uint16_t locks : lockMasks_) xcb_ungrab_key(conn.get(), keycode, root_, modifiers_ | locks);
        // A round trip, so the server has released the keys before withdraw() returns.
        XcbPtr<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(conn.get(), xcb_get_input_focus(conn.get()), nullptr));
    }

    void listen(XcbConnection& conn) {
        const std::uint16_t ignored = XCB_MOD_MASK_LOCK | numLock_;
        pollfd fds[2] = {{xcb_get_file_descriptor(conn.get()), POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(conn.get())}) {
                if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                // While the grab is active every key comes to us; only the combination counts.
                const std::uint16_t held = press->state & 0xff & ~ignored;
                if (held == modifiers_ && isOurKey(press->detail)) onPress_();
            }
            if (xcb_connection_has_error(conn.get())) return;
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) return;
        }
    }

    bool isOurKey(xcb_keycode_t keycode) const {
        for (xcb_keycode_t k : keycodes_)
            if (k == keycode) return true;
        return false;
    }

    void closeWake() {
        if (wake_ >= 0) close(wake_);
        wake_ = -1;
    }

    const std::uint16_t modifiers_;
    const int keyCode_;
    const std::function<void()> onPress_;
    int wake_ = -1;
    std::thread thread_;
    // Written by the thread before it reports the grab, read afterwards only.
    xcb_window_t root_ = 0;
    std::uint16_t numLock_ = 0;
    std::vector<xcb_keycode_t> keycodes_;
    std::vector<std::uint16_t> lockMasks_;
};

class X11GlobalHotkeys final : public GlobalHotkeys {
public:
    HotkeyRegistrationResult registerHotkey(unsigned modifiers, int keyCode,
                                            std::function<void()> onPress) override {
        auto registration = std::make_unique<X11HotkeyRegistration>(modifiers, keyCode, std::move(onPress));
        std::string error = registration->start();
        if (!error.empty()) return {nullptr, std::move(error)};
        return {std::move(registration), {}};
    }
};

}  // namespace

std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys() { return std::make_unique<X11GlobalHotkeys>(); }

}  // namespace x11

}  // namespace quorvane::platform
