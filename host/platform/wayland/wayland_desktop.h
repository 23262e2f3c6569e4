#pragma once
// The pieces of a Wayland session; platform/desktop.cpp picks them when the session is one.
// Nothing in them talks to an X server.
#include "base/result.h"
#include "platform/desktop.h"

#include <memory>

namespace quorvane::platform::wayland {

Desktop makeDesktop();
/// Whether the compositor named by WAYLAND_DISPLAY answers.
Status checkDisplay();
std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse use);
std::unique_ptr<WindowSystem> makeWindowSystem(const GuiPort& gui);
std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys();
std::unique_ptr<Clipboard> makeClipboard(const GuiPort& gui);

}  // namespace quorvane::platform::wayland
