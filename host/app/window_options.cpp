#include "app/window_options.h"

#include "platform/paths.h"
#include "windowfit.h"

#include <QDir>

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
    // The web engine's storage goes with the history into the user's data folder.
    const QString data = platform::makePaths()->dataFolder();
    if (!data.isEmpty()) options.storageFolder = QDir(data).filePath(QStringLiteral("webengine"));
    return options;
}

}  // namespace quorvane
