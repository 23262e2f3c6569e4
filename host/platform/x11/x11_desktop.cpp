// An X11 session: X11 for screens, windows and the key grab; Qt and D-Bus for the tray, the
// dialog and the clipboard; the XDG rules for folders.
#include "platform/x11/x11_desktop.h"

namespace quorvane::platform::x11 {

Desktop makeDesktop() {
    Desktop d;
    d.gui = std::make_unique<GuiPort>();
    // Through the session's choice: inside a Wayland session the X server's pixels would be black.
    d.screen = platform::makeScreenSource(CaptureUse::Repeated);
    d.windows = x11::makeWindowSystem(*d.gui);
    d.hotkeys = x11::makeGlobalHotkeys();
    d.shortcut = makeDesktopShortcut();
    d.trayHost = makeTrayHostWatch();
    d.paths = makePaths();
    d.saveDialog = makeSaveDialog(*d.gui);
    d.clipboard = makeClipboard(*d.gui);
    return d;
}

}  // namespace quorvane::platform::x11
