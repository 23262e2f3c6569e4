#pragma once
// How the shell opens the main window.
#include <QColor>
#include <QString>

namespace quorvane {

struct WindowOptions {
    QString title;
    int width = 1440;
    int height = 900;
    int minWidth = 900;
    int minHeight = 560;
    QColor background;
    double zoom = 1.0;
    // Where the page bundle lives in the Qt resources (index.html and assets/).
    QString pageRoot = QStringLiteral(":/page");
    // The web engine's own storage (the page's local storage among it), kept between runs;
    // empty for storage that lasts only while the program runs.
    QString storageFolder;
};

}  // namespace quorvane
