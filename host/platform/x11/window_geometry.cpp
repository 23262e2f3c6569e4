#include "platform/x11/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvane::platform::x11 {
namespace {

long long overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

const ScaledScreen* screenFor(const ScreenRect& r, const std::vector<ScaledScreen>& screens) {
    // Centre doubled, so odd sizes need no rounding.
    const long long cx2 = static_cast<long long>(r.left) + r.right, cy2 = static_cast<long long>(r.top) + r.bottom;
    for (const ScaledScreen& s : screens)
        if (cx2 >= 2LL * s.native.left && cx2 < 2LL * s.native.right && cy2 >= 2LL * s.native.top &&
            cy2 < 2LL * s.native.bottom)
            return &s;
    const ScaledScreen* best = nullptr;
    long long most = 0;
    for (const ScaledScreen& s : screens)
        if (long long o = overlap(r, s.native); o > most) {
            most = o;
            best = &s;
        }
    if (best) return best;
    // Off every screen Qt knows (a head it does not list, as with X screens joined by
    // Xinerama): Qt maps the geometry through the window's screen, taken here as the nearest.
    long long nearest = 0;
    for (const ScaledScreen& s : screens) {
        const long long dx2 = std::max({2LL * s.native.left - cx2, cx2 - 2LL * s.native.right, 0LL});
        const long long dy2 = std::max({2LL * s.native.top - cy2, cy2 - 2LL * s.native.bottom, 0LL});
        const long long d = dx2 * dx2 + dy2 * dy2;
        if (!best || d < nearest) {
            nearest = d;
            best = &s;
        }
    }
    return best;
}

/// Qt turns a logical length into device pixels by multiplying and rounding.
int toDevice(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

/// The smallest logical length (or offset from the screen's corner) that reaches `device`
/// pixels once Qt has scaled it.
int logicalFor(int device, double scale) {
    int logical = static_cast<int>(std::floor(device / scale));
    while (toDevice(logical, scale) < device) ++logical;
    return logical;
}

}  // namespace

LogicalRect logicalGeometry(const ScreenRect& physical, const std::vector<ScaledScreen>& screens) {
    const ScaledScreen* s = screenFor(physical, screens);
    if (!s || !(s->scale > 0)) return {physical.left, physical.top, physical.width(), physical.height()};
    const double k = s->scale;
    return {s->native.left + logicalFor(physical.left - s->native.left, k),
            s->native.top + logicalFor(physical.top - s->native.top, k), logicalFor(physical.width(), k),
            logicalFor(physical.height(), k)};
}

}  // namespace quorvane::platform::x11
