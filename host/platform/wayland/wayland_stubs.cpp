// Placeholders while the Wayland pieces are written.
#include "platform/qt/qt_clipboard.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/x11/x11_desktop.h"

namespace quorvane::platform::wayland {
namespace {
}  // namespace

std::unique_ptr<Clipboard> makeClipboard(const GuiPort& gui) { return makeQtClipboard(gui); }
}  // namespace quorvane::platform::wayland
