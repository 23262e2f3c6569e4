#pragma once

// Initial size, minimum size and zoom of the main window, from the primary display's work
// area. Pure arithmetic except workArea/fitToWorkArea, which ask a WorkAreaQuery.

#include <optional>

namespace windowfit {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// The window's design values: the size the page is laid out for, the smallest the window may
// be, the share of the work area it takes and how far the page may zoom out to fit.
struct Design {
    Size preferred{1440, 900};
    Size minimum{900, 560};
    double fraction = 0.94;
    double smallestZoom = 0.75;
};

struct Fit {
    int width = 0, height = 0;
    int minWidth = 0, minHeight = 0;
    double zoom = 1.0;
};

// Where the work area and the system DPI come from (the desktop, or a test's table).
class WorkAreaQuery {
public:
    virtual ~WorkAreaQuery() = default;
    // The primary display's work area in physical pixels, or nothing when it cannot be had.
    virtual std::optional<Rect> workArea() const = 0;
    // The system DPI, or 0 when it cannot be had.
    virtual int systemDpi() const = 0;
};

// The query of this desktop (Qt's primary screen); needs a QGuiApplication.
const WorkAreaQuery& desktopQuery();

// The system DPI divided by 96, or 1 when it is unknown.
double systemScale(const WorkAreaQuery& query);
// The work area in logical pixels (cut toward zero), or (0, 0) when there is none.
Size workArea(const WorkAreaQuery& query);
// The zoom that fits the preferred size into width × height: 1 when it fits, never below
// smallestZoom.
double zoom(int width, int height, int preferredWidth, int preferredHeight, double smallestZoom);
// The window for a work area of `work` logical pixels (the design's own size when empty).
Fit computeFit(Size work, const Design& design);
// workArea, then computeFit.
Fit fitToWorkArea(const WorkAreaQuery& query, const Design& design);

}  // namespace windowfit
