#include "app/window_options.h"

#include "windowfit.h"

namespace quorvane {

WindowOptions mainWindowOptions() {
    const windowfit::Fit fit = windowfit::New(windowfit::desktopQuery(), 1440, 900, 900, 560, 0.94, 0.75);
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
