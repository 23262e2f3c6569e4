// The capture key in a Wayland session: no client may listen to keys typed into other
// programs' windows, so the combination is the desktop's to bind, to the command that asks the
// running copy for a shot.
#include "platform/wayland/wayland_desktop.h"

namespace quorvane::platform::wayland {
namespace {

class DesktopBoundHotkeys final : public GlobalHotkeys {
public:
    HotkeyRegistrationResult registerHotkey(unsigned, int, std::function<void()>) override {
        return {nullptr,
                "в сеансе Wayland программа не может перехватить сочетание клавиш: назначьте его в настройках "
                "клавиатуры рабочего стола на команду quorvane --capture"};
    }
};

}  // namespace

std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys() { return std::make_unique<DesktopBoundHotkeys>(); }

}  // namespace quorvane::platform::wayland
