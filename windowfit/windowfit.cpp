/*
 * Turns a physical work area into the window's initial size, minimum size and zoom. The query's
 * rectangle is divided by the DPI scale, and computeFit takes a share of the result. An unusable
 * rectangle travels as (0, 0), which computeFit answers with the design's own size.
 */
#include "windowfit.h"

#include <algorithm>
#include <cmath>

namespace windowfit {

double systemScale(const WorkAreaQuery& query) {
    const int dpi = query.systemDpi();
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

Size workArea(const WorkAreaQuery& query) {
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
    // The floor wins even if the page then doesn't fit: 963 / 1440 is about 0.67, yet 0.75 is
    // returned.
    if (smallestZoom > m) return smallestZoom;
    return m;
}

Fit computeFit(Size work, const Design& design) {
    const Size preferred = design.preferred;
    if (work.width < 1 || work.height < 1)
        return {preferred.width, preferred.height, design.minimum.width, design.minimum.height, 1.0};
    // Capping the minimum at the work area keeps it from pushing the window off a small screen:
    // with 800 available, the minimum drops from 900 to 800, which then also replaces the 752 that
    // the fraction gives.
    const int effMinWidth = std::min(work.width, design.minimum.width);
    const int effMinHeight = std::min(work.height, design.minimum.height);
    // std::lround rounds halves away from zero.
    const int width = std::max(static_cast<int>(std::lround(work.width * design.fraction)), effMinWidth);
    const int height = std::max(static_cast<int>(std::lround(work.height * design.fraction)), effMinHeight);
    return {width, height, effMinWidth, effMinHeight,
            zoom(width, height, preferred.width, preferred.height, design.smallestZoom)};
}

Fit fitToWorkArea(const WorkAreaQuery& query, const Design& design) {
    return computeFit(workArea(query), design);
}

}  // namespace windowfit
