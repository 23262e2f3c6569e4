#pragma once
// The pieces of an X11 session; platform/desktop.cpp picks them when the session is one.
#include "base/result.h"
#include "platform/desktop.h"

#include <memory>

namespace quorvane::platform::x11 {

Desktop makeDesktop();
/// Whether the X server named by DISPLAY answers.
Status checkDisplay();
std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse use);
std::unique_ptr<WindowSystem> makeWindowSystem(const GuiPort& gui);
std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys();

}  // namespace quorvane::platform::x11
