#pragma once
// The running copy on the session bus: it owns the well-known name of the program's desktop
// file id and serves org.freedesktop.Application there, as desktops expect of a
// D-Bus-activatable program (Desktop Entry rules, "D-Bus Activation"). Later starts, the
// desktop's launcher and `gdbus call` all reach it by the same three methods.
#include "platform/instance_link.h"

#include <memory>

namespace quorvane::platform {

inline constexpr const char* kInstanceBusName = "app.quorvane.Quorvane";  // the desktop file id
inline constexpr const char* kInstanceObjectPath = "/app/quorvane/Quorvane";
inline constexpr const char* kApplicationInterface = "org.freedesktop.Application";
// ActivateAction's name for Kind::Capture.
inline constexpr const char* kCaptureAction = "capture";

// The link on a session-bus connection of its own, so that destroying it gives the name up
// at once, whatever else the process keeps on the shared session connection. `callTimeoutMs`
// bounds forward()'s wait for the running copy's answer.
std::unique_ptr<InstanceLink> makeDBusInstanceLink(int callTimeoutMs = 10000);

}  // namespace quorvane::platform
