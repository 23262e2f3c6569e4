#pragma once

#include "base/operation.h"
#include "shell/shell.h"
#include "shell/window_options.h"

#include <QString>

#include <functional>

namespace quorvane {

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
