#pragma once
// The clipboard of a compositor that offers wlroots' data-control protocol (sway, Hyprland,
// river, KDE): set without an input event, so a copy works whatever the user last touched and
// with the window hidden. A connection of its own with a thread that hands the bytes to every
// program that pastes, for as long as this program holds the clipboard.
#include <memory>

#include "platform/clipboard.h"

namespace quorvane::platform::wayland {

class WaylandConnection;

/// Null when the compositor has no data control or no seat.
std::unique_ptr<Clipboard> makeDataControlClipboard(std::unique_ptr<WaylandConnection> connection);

}  // namespace quorvane::platform::wayland
