#pragma once
// Everything the host asks of the desktop, made once in main and handed to the units; each
// unit gets only the pieces it uses. Tests hand in fakes or the null desktop instead.
#include "platform/clipboard.h"
#include "platform/desktop_shortcut.h"
#include "platform/global_hotkey.h"
#include "platform/gui_port.h"
#include "platform/paths.h"
#include "platform/save_dialog.h"
#include "platform/screen_source.h"
#include "platform/tray_host.h"
#include "platform/window_system.h"

#include <memory>

namespace quorvane::platform {

struct Desktop {
    // First, so it is destroyed last: the window system, dialog and clipboard use it.
    std::unique_ptr<GuiPort> gui;
    std::unique_ptr<ScreenSource> screen;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<GlobalHotkeys> hotkeys;
    std::unique_ptr<DesktopShortcut> shortcut;
    std::unique_ptr<TrayHostWatch> trayHost;
    std::unique_ptr<Paths> paths;
    std::unique_ptr<SaveDialog> saveDialog;
    std::unique_ptr<Clipboard> clipboard;
};

/// The running session's desktop (X11 or Wayland, with D-Bus and Qt). The GUI pieces need the
/// QApplication to exist.
Desktop makeDesktop();

/// A desktop with nothing in it: no displays, no windows, hotkeys that register nothing, no
/// keyboard settings to add a shortcut to, no tray host, no folders, a dialog that is always cancelled and a clipboard that refuses.
/// Touches no display, bus or file.
Desktop nullDesktop();

}  // namespace quorvane::platform
