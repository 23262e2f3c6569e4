#include "windowfit.h"

#include <algorithm>
#include <cmath>

namespace windowfit {

double systemScale(const WorkAreaQuery& query) {
    const int dpi = query.systemDpi();
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

Size WorkArea(const WorkAreaQuery& query) {
    const std::optional<Rect> r = query.workArea();
    if (!r || r->right - r->left <= 0 || r->bottom - r->top <= 0) return {0, 0};
    const double scale = systemScale(query);
    return {static_cast<int>((r->right - r->left) / scale),
            static_cast<int>((r->bottom - r->top) / scale)};
}

double zoom(int width, int height, int preferredWidth, int preferredHeight, double smallestZoom) {
    if (preferredWidth <= 0 || preferredHeight <= 0) return 1.0;
    const double m = std::min(static_cast<double>(width) / preferredWidth,
                              static_cast<double>(height) / preferredHeight);
    if (m > 1) return 1.0;
    if (smallestZoom > m) return smallestZoom;
    return m;
}

Fit Compute(int workWidth, int workHeight, int preferredWidth, int preferredHeight, int minWidth,
            int minHeight, double fraction, double smallestZoom) {
    if (workWidth < 1 || workHeight < 1)
        return {preferredWidth, preferredHeight, minWidth, minHeight, 1.0};
    const int effMinWidth = std::min(workWidth, minWidth);
    const int effMinHeight = std::min(workHeight, minHeight);
    // std::lround rounds halves away from zero.
    const int width = std::max(static_cast<int>(std::lround(workWidth * fraction)), effMinWidth);
    const int height = std::max(static_cast<int>(std::lround(workHeight * fraction)), effMinHeight);
    return {width, height, effMinWidth, effMinHeight,
            zoom(width, height, preferredWidth, preferredHeight, smallestZoom)};
}

Fit New(const WorkAreaQuery& query, int preferredWidth, int preferredHeight, int minWidth,
        int minHeight, double fraction, double smallestZoom) {
    const Size work = WorkArea(query);
    return Compute(work.width, work.height, preferredWidth, preferredHeight, minWidth, minHeight,
                   fraction, smallestZoom);
}

}  // namespace windowfit
