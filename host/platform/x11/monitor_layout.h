#pragma once
// Chooses the list of displays from what RandR and Xinerama each report. Pure, so the choice
// is tested without a server.
#include <vector>

#include "platform/screen_source.h"

namespace quorvane::platform::x11 {

/// RandR monitors describe a real multi-monitor desktop, and the X server keeps Xinerama in
/// step with them. A server that joins several X screens with Xinerama (Xephyr or Xvfb with
/// two screens) reports only the first one through RandR; there the Xinerama heads are the
/// truth. So RandR's list stands unless a Xinerama head is missing from it. With neither, the
/// root window is the one display.
std::vector<ScreenRect> chooseMonitors(const std::vector<ScreenRect>& randr,
                                       const std::vector<ScreenRect>& xinerama,
                                       const ScreenRect& root);

}  // namespace quorvane::platform::x11
