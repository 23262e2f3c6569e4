// The running desktop: X11 for screens, windows and the key grab; Qt and D-Bus for the tray,
// the dialog and the clipboard; the XDG rules for folders.
#include "platform/desktop.h"

namespace quorvane::platform {

Desktop makeDesktop() {
    Desktop d;
    d.gui = std::make_unique<GuiPort>();
    d.screen = makeScreenSource();
    d.windows = makeWindowSystem(*d.gui);
    d.hotkeys = makeGlobalHotkeys();
    d.trayHost = makeTrayHostWatch();
    d.paths = makePaths();
    d.saveDialog = makeSaveDialog(*d.gui);
    d.clipboard = makeClipboard(*d.gui);
    return d;
}

}  // namespace quorvane::platform
