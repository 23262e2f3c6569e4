/*
 * Picks one of three sources by fixed precedence and returns its rectangles unmerged, in the order
 * given.
 */
#include "platform/x11/monitor_layout.h"

#include <algorithm>

namespace quorvane::platform::x11 {

std::vector<ScreenRect> chooseMonitors(const std::vector<ScreenRect>& randr,
                                       const std::vector<ScreenRect>& xinerama,
                                       const ScreenRect& root) {
    auto described = [&](const ScreenRect& head) {
        return std::find(randr.begin(), randr.end(), head) != randr.end();
    };
    // RandR {A} with Xinerama {A, B} gives Xinerama's list; RandR {A, B} with Xinerama {A} keeps
    // RandR's.
    if (!xinerama.empty() && !std::all_of(xinerama.begin(), xinerama.end(), described))
        return xinerama;
    if (!randr.empty()) return randr;
    if (!root.empty()) return {root};
    return {};
}

}  // namespace quorvane::platform::x11
