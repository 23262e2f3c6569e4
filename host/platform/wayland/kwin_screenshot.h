#pragma once
// KWin's own screenshot interface (org.kde.KWin.ScreenShot2): raw pixels of the whole
// workspace through a pipe, without the pointer, without a file. KWin serves it to programs
// whose desktop entry asks for it (X-KDE-DBUS-Restricted-Interfaces), so an installed copy
// captures on KDE Plasma this way; any other copy is refused and uses the screenshot portal.
#include "base/result.h"
#include "platform/xdg/portal_answer.h"

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

namespace quorvane::platform::wayland {

/// Whether KWin's screenshot interface is on the session bus; at most `timeoutMs`.
bool kwinScreenshotOffered(int timeoutMs = 1000);

/// The picture KWin's answer `results` (type "raw", width, height, stride, format as a QImage
/// format number) describes in `data`, the bytes read from the pipe; an error naming what
/// does not fit.
Result<QImage> kwinPicture(const QByteArray& data, const QVariantMap& results);

/// The whole workspace from KWin, as a screenshot call ends: Picture with `image`; Refused
/// when KWin does not let this program take screenshots; Failed or Unanswered otherwise.
PortalAnswer kwinWorkspaceShot(int timeoutMs);

}  // namespace quorvane::platform::wayland
