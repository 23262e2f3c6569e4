#pragma once
// The desktop's windows as the capture operations need them: the program's own top-level
// windows (to take them off the screen and to stretch the main one over a display) and the
// active window of the desktop. Tests drive the operations with a fake.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gui_port.h"
#include "platform/screen_source.h"

namespace quorvane::platform {

/// A top-level window of the desktop (an X window id here); 0 is no window.
using WindowHandle = std::uint64_t;

/// Where a window stands, enough to put it back exactly.
struct WindowPlacement {
    ScreenRect normal;  // the window's rectangle when neither maximised nor minimised
    bool maximised = false;
    bool minimised = false;
    bool fullScreen = false;
    bool operator==(const WindowPlacement&) const = default;
};

struct ActiveWindowFrame {
    enum class Status { Found, NoWindow, NoBounds };
    Status status = Status::NoWindow;
    /// The visible frame in root coordinates, as the desktop reports it; empty when the
    /// window is not on screen (e.g. minimised).
    ScreenRect frame;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    /// The process's top-level windows, hidden ones included.
    virtual std::vector<WindowHandle> processWindows() = 0;
    /// The X server reports the window viewable and it is not minimised.
    virtual bool windowOnScreen(WindowHandle window) = 0;
    /// Shows (maps) the window without giving it the keyboard focus.
    virtual void showWithoutActivating(WindowHandle window) = 0;
    /// The window's placement, or nothing when it cannot be read.
    virtual std::optional<WindowPlacement> placement(WindowHandle window) = 0;
    /// Moves and sizes the window to `rect`, above every other window, shown and active.
    virtual void coverAsTopmost(WindowHandle window, const ScreenRect& rect) = 0;
    /// Puts back a placement (position, size, maximised state), no longer above the other
    /// windows, without activating it.
    virtual void restorePlacement(WindowHandle window, const WindowPlacement& placement) = 0;
    /// The desktop's active window and its frame.
    virtual ActiveWindowFrame activeWindowFrame() = 0;
    /// Returns once the display server has carried out every window request made so far: a
    /// Wayland compositor has taken a hidden window off its scene. Nothing to wait for on X11,
    /// whose server reports a window unmapped only once it is.
    virtual void awaitServer() {}
};

/// The running session's window system (Qt on X11 or Wayland). Window work goes through
/// `gui`, which must outlive it.
std::unique_ptr<WindowSystem> makeWindowSystem(const GuiPort& gui);

}  // namespace quorvane::platform
