#pragma once
// The program's own top-level windows as Qt holds them, for the window systems of both kinds
// of session. GUI thread only.
#include "platform/window_system.h"

class QWidget;
class QWindow;

namespace quorvane::platform {

/// The process's top-level window with that id (a shown one: it has a platform window).
QWindow* findWindow(WindowHandle handle);
/// The widget whose window `window` is, or null.
QWidget* widgetOf(QWindow* window);
/// Both at once: the widget of the window with that id, or null.
QWidget* widgetOf(WindowHandle handle);
/// The widget's normal rectangle (Qt's device-independent pixels) and its states.
WindowPlacement placementOf(const QWidget& widget);

}  // namespace quorvane::platform
