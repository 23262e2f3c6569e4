#pragma once
// Qt's clipboard: what an X11 session uses, and a Wayland session where the compositor offers
// no clipboard of its own to set without an input event.
#include "platform/clipboard.h"

namespace quorvane::platform {

std::unique_ptr<Clipboard> makeQtClipboard(const GuiPort& gui);

}  // namespace quorvane::platform
