#pragma once
// The command a desktop shortcut runs in a Wayland session, where the program cannot grab the
// capture key itself (see wayland_hotkeys.cpp).
#include <QString>

namespace quorvane::platform::wayland {

/// The command that asks the running copy for a shot. "quorvane --capture" when the
/// `quorvane` a PATH lookup finds is this very program, so the binding survives an update
/// that moves the file; otherwise this program's absolute path, quoted for a shell where it
/// holds anything a shell reads specially, and " --capture".
/// `executable`: this program's file with every link resolved, empty when it is gone (an
/// update replaced it while it runs); `onPath`: the file the PATH lookup of `quorvane`
/// finds, links resolved, empty when none.
QString captureCommand(const QString& executable, const QString& onPath);

}  // namespace quorvane::platform::wayland
