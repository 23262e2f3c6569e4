#pragma once
// How a Wayland session's screen is read, chosen once at start by what the desktop offers:
// the compositor's screen copy where there is one (wlroots), the fast way; on KDE Plasma KWin's
// own screenshot interface while KWin serves it to this program (an installed copy); else the
// desktop's screenshot portal (GNOME, KDE Plasma). Where there is no way at all the displays are still
// listed and every capture fails saying why, so no picture is ever black as success.
#include <memory>
#include <string>

#include "platform/screen_source.h"

namespace quorvane::platform::wayland {

/// The compositor's screen copy (wlroots' protocol).
std::unique_ptr<ScreenSource> makeScreencopySource();

/// The outputs, and a capture that fails with `reason`.
std::unique_ptr<ScreenSource> makeUnreadableScreen(std::string reason);

}  // namespace quorvane::platform::wayland
