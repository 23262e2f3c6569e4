#pragma once
// The desktop's screenshot portal (org.freedesktop.portal.Screenshot), asked without a dialog:
// how GNOME and KDE Plasma let a program read the screen. One call gives one picture of the
// whole desktop.
#include "platform/xdg/portal_answer.h"

#include <QString>

namespace quorvane::platform {

/// Whether the session bus has the portal's Screenshot interface; at most `timeoutMs`.
bool screenshotPortalAvailable(int timeoutMs = 2000);

/// A picture of the whole desktop as PNG bytes, the portal's file read and deleted; or how the
/// call ended without one: refused, cancelled, unanswered within `wait`, or failed.
/// `parentWindow` names the window a desktop's question belongs to ("x11:…", "wayland:…" or
/// empty).
PortalAnswer portalScreenshot(const QString& parentWindow, const PortalWait& wait);

}  // namespace quorvane::platform
