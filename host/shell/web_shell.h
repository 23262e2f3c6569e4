#pragma once

#include "app/operation.h"
#include "shell/shell.h"

#include <QColor>
#include <QString>

#include <functional>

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
};

class Bridge;

struct ShellHooks {
    std::function<void(Shell*)> startup;  // once, on a thread of its own
    std::function<bool()> beforeClose;    // true cancels the close
    std::function<void()> shutdown;       // after the event loop stopped
    // Test and benchmark programs only: sees the bridge once it exists (GUI thread).
    std::function<void(Bridge&)> bridgeCreated;
};

// Opens the main window with the page and the bridge over `operations`, runs the event loop
// until the program ends and calls the shutdown hook. Needs a QApplication. Fails only when
// it cannot run at all.
Status runShell(const WindowOptions& options, OperationTable operations, const ShellHooks& hooks);

}  // namespace quorvane
