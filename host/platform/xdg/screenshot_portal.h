#pragma once
// The desktop's screenshot portal (org.freedesktop.portal.Screenshot), asked without a dialog:
// how GNOME and KDE Plasma let a program read the screen. One call gives one picture of the
// whole desktop.
#include "base/result.h"

#include <QByteArray>
#include <QString>

namespace quorvane::platform {

/// Whether the session bus has the portal's Screenshot interface; at most `timeoutMs`.
bool screenshotPortalAvailable(int timeoutMs = 2000);

/// The PNG bytes of a picture of the whole desktop, the portal's file read and deleted.
/// `parentWindow` names the window a desktop's question belongs to ("x11:…", "wayland:…" or
/// empty). Fails with the portal's answer when the user or the desktop refuses, and when no
/// answer comes within `timeoutMs`.
Result<QByteArray> portalScreenshot(const QString& parentWindow, int timeoutMs);

}  // namespace quorvane::platform
