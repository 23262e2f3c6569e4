// The session's pieces, chosen by the kind of session the program runs in.
#include "platform/desktop.h"

#include "platform/display.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/session.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "platform/xdg/portal_screen_source.h"

namespace quorvane::platform {
namespace {

bool inWayland() { return sessionKind() == SessionKind::Wayland; }

}  // namespace

Desktop makeDesktop() { return inWayland() ? wayland::makeDesktop() : x11::makeDesktop(); }

Status checkDisplay() { return inWayland() ? wayland::checkDisplay() : x11::checkDisplay(); }

std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse use) {
    if (inWayland()) return wayland::makeScreenSource(use);
    if (!x11InsideWayland()) return x11::makeScreenSource(use);
    // The displays as the X server lays them out, their pixels from the desktop's portal.
    std::shared_ptr<ScreenSource> x11 = x11::makeScreenSource(use);
    return makePortalScreenSource({[x11] {
        std::vector<PortalDisplay> out;
        for (const ScreenRect& r : x11->displays()) out.push_back({QRect(r.left, r.top, r.width(), r.height()), r});
        return out;
    }});
}

std::unique_ptr<WindowSystem> makeWindowSystem(const GuiPort& gui) {
    return inWayland() ? wayland::makeWindowSystem(gui) : x11::makeWindowSystem(gui);
}

std::unique_ptr<Clipboard> makeClipboard(const GuiPort& gui) {
    return inWayland() ? wayland::makeClipboard(gui) : makeQtClipboard(gui);
}

std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys() {
    return inWayland() ? wayland::makeGlobalHotkeys() : x11::makeGlobalHotkeys();
}

}  // namespace quorvane::platform
