// A Wayland session: the compositor's own protocols for screens and the clipboard, Qt for the
// program's windows, D-Bus for the tray, the XDG rules for folders.
#include "platform/wayland/wayland_desktop.h"

#include <wayland-client.h>

#include <cstdlib>

namespace quorvane::platform::wayland {

Desktop makeDesktop() {
    Desktop d;
    d.gui = std::make_unique<GuiPort>();
    d.screen = wayland::makeScreenSource(CaptureUse::Repeated);
    d.windows = wayland::makeWindowSystem(*d.gui);
    d.hotkeys = wayland::makeGlobalHotkeys();
    d.shortcut = makeDesktopShortcut();
    d.trayHost = makeTrayHostWatch();
    d.paths = makePaths();
    d.saveDialog = makeSaveDialog(*d.gui);
    d.clipboard = wayland::makeClipboard(*d.gui);
    return d;
}

Status checkDisplay() {
    wl_display* display = wl_display_connect(nullptr);
    if (display) {
        wl_display_disconnect(display);
        return {};
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const QString named = name && *name ? QString::fromLocal8Bit(name) : QStringLiteral("wayland-0");
    return Error::wrap(QStringLiteral("no display"), QStringLiteral("cannot connect to the Wayland compositor ") + named);
}

}  // namespace quorvane::platform::wayland
