#pragma once
// The global-hotkey facility: one key combination grabbed for the whole desktop, reported on
// every press wherever the focus is. Where a session lets no program grab keys, the facility
// says so and names the command the desktop should bind instead. The hotkey unit uses only
// this interface, so its tests drive it with a fake; the X11 grab has tests of its own under
// Xvfb.
#include <functional>
#include <memory>
#include <string>

namespace quorvane::platform {

/// Modifier bits of a combination.
enum HotkeyModifier : unsigned {
    kHotkeyAlt = 1,
    kHotkeyCtrl = 2,
    kHotkeyShift = 4,
    kHotkeyWin = 8,
};

/// One live registration. Destroying it withdraws it.
class HotkeyRegistration {
public:
    virtual ~HotkeyRegistration() = default;

    /// Releases the combination for other programs and ends the listening thread. When it
    /// returns, no further press is reported. Calling it again does nothing.
    virtual void withdraw() = 0;
};

struct HotkeyRegistrationResult {
    std::unique_ptr<HotkeyRegistration> registration;
    std::string error;  // the system's reason when registration is empty
};

/// How a combination reaches the program in this session.
struct CaptureKeyWay {
    enum class Kind {
        Grab,     // the program grabs the combination itself, through registerHotkey
        Desktop,  // the user binds one to `command` in the desktop's keyboard settings;
                  // registerHotkey refuses every combination
    };
    Kind kind = Kind::Grab;
    std::string command;  // Desktop: the command line to bind, quoted for a shell (UTF-8)
};

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;

    /// How this facility takes the combination; by default it grabs it. May look the program
    /// up on PATH, so not for a hot path.
    virtual CaptureKeyWay captureKeyWay() { return {}; }

    /// Grabs modifiers (HotkeyModifier bits) + key (a virtual-key code: 'A'..'Z', '0'..'9',
    /// 0x70..0x7B for F1..F12). onPress runs on the facility's own thread once for every
    /// key-down of the combination, auto-repeated ones included.
    virtual HotkeyRegistrationResult registerHotkey(unsigned modifiers, int keyCode,
                                                    std::function<void()> onPress) = 0;
};

/// The facility of the running session (X11 or Wayland).
std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys();

}  // namespace quorvane::platform
