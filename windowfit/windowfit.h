#pragma once

// Initial size, minimum size and zoom of the main window, from the primary display's work
// area. Pure arithmetic except WorkArea/New, which ask a WorkAreaQuery.

#include <optional>

namespace windowfit {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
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
Size WorkArea(const WorkAreaQuery& query);
double zoom(int width, int height, int preferredWidth, int preferredHeight, double smallestZoom);
Fit Compute(int workWidth, int workHeight, int preferredWidth, int preferredHeight, int minWidth,
            int minHeight, double fraction, double smallestZoom);
// WorkArea, then Compute.
Fit New(const WorkAreaQuery& query, int preferredWidth, int preferredHeight, int minWidth,
        int minHeight, double fraction, double smallestZoom);

}  // namespace windowfit
