#pragma once
// The capture key through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts): how KDE Plasma lets a Wayland program have a
// combination of its own. The desktop holds the combination; the program hears of each press.
#include "platform/global_hotkey.h"

#include <memory>

namespace quorvane::platform {

/// Whether the session bus has the portal's GlobalShortcuts interface; at most `timeoutMs`.
bool globalShortcutsPortalAvailable(int timeoutMs = 2000);

/// The facility: each registration is one portal session with one shortcut. `timeoutMs`
/// bounds each portal call and each answer.
std::unique_ptr<GlobalHotkeys> makePortalGlobalHotkeys(int timeoutMs = 5000);

}  // namespace quorvane::platform
