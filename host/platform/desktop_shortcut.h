#pragma once
// A shortcut of the program's own in the desktop's keyboard settings. Where a session lets no
// program grab keys (Wayland), the desktop itself can run the capture command on a
// combination; GNOME keeps such entries as custom keybindings, and the program may add one
// there with the user's consent. Other desktops offer none. The hotkey unit uses only this
// interface, so its tests drive it with a fake; the GNOME piece has tests of its own.
#include "base/result.h"

#include <QString>

#include <memory>

namespace quorvane::platform {

class DesktopShortcut {
public:
    virtual ~DesktopShortcut() = default;

    /// Whether this desktop's keyboard settings take an entry of the program's own. Asks
    /// nothing that can wait (no bus, no daemon); cheap after the first call.
    virtual bool offered() = 0;

    /// Whether the program's entry is in the desktop's settings now, as they read.
    virtual Result<bool> present() = 0;

    /// Writes the program's entry: the desktop runs `command` (a shell command line) on
    /// modifiers (HotkeyModifier bits) + keyCode (a virtual-key code, as registerHotkey takes
    /// it). Replaces the entry's earlier command and combination and leaves every other entry
    /// as it was.
    virtual Status put(const QString& command, unsigned modifiers, int keyCode) = 0;

    /// Removes the program's entry, and only it; nothing to do when it is not there.
    virtual Status remove() = 0;
};

/// The running session's keyboard settings: GNOME's where the desktop is GNOME and its
/// settings daemon's schemas are installed, otherwise one that offers nothing.
std::unique_ptr<DesktopShortcut> makeDesktopShortcut();

}  // namespace quorvane::platform
