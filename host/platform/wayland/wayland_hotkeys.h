#pragma once
// The capture key in a Wayland session (see wayland_hotkeys.cpp): the facility where the
// desktop binds the key, and the command its shortcut runs.
#include "platform/global_hotkey.h"

#include <QString>

#include <memory>

namespace quorvane::platform::wayland {

/// The facility where the user binds the command in the desktop's keyboard settings: its way
/// is Desktop with captureCommand's command; it refuses every grab.
std::unique_ptr<GlobalHotkeys> makeDesktopBoundHotkeys();

/// The command that asks the running copy for a shot. "quorvane --capture" when the
/// `quorvane` a PATH lookup finds is this very program, so the binding survives an update
/// that moves the file; otherwise this program's absolute path, quoted for a shell where it
/// holds anything a shell reads specially, and " --capture".
/// `executable`: this program's file with every link resolved, empty when it is gone (an
/// update replaced it while it runs); `onPath`: the file the PATH lookup of `quorvane`
/// finds, links resolved, empty when none.
QString captureCommand(const QString& executable, const QString& onPath);

}  // namespace quorvane::platform::wayland
