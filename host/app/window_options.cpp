#include "app/window_options.h"

#include "windowfit.h"

namespace quorvane {

WindowOptions mainWindowOptions() {
    // The page is designed for 1440 × 900 and usable down to 900 × 560.
    const windowfit::Fit fit = windowfit::fitToWorkArea(windowfit::desktopQuery(), windowfit::Design{});
    WindowOptions options;
    options.title = QStringLiteral("Quorvane");
    options.width = fit.width;
    options.height = fit.height;
    options.minWidth = fit.minWidth;
    options.minHeight = fit.minHeight;
    options.background = QColor(18, 19, 26, 1);
    options.zoom = fit.zoom;
    return options;
}

}  // namespace quorvane
