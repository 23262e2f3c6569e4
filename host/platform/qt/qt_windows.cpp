/*
 * Looks up the program's top-level windows and reads a widget's placement, keeping no state of its
 * own.
 */
#include "platform/qt/qt_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace quorvane::platform {

QWindow* findWindow(WindowHandle handle) {
    // handle() is tested first because winId() would create a missing platform window.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->handle() && w->winId() == handle) return w;
    return nullptr;
}

QWidget* widgetOf(QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

QWidget* widgetOf(WindowHandle handle) {
    QWindow* w = findWindow(handle);
    // A widget not yet shown can have a null windowHandle(), so a search for null could match it.
    return w ? widgetOf(w) : nullptr;
}

WindowPlacement placementOf(const QWidget& widget) {
    const QRect normal = widget.normalGeometry().isValid() ? widget.normalGeometry() : widget.geometry();
    WindowPlacement p;
    // The far edges are exclusive: x 10 with width 200 gives 210.
    p.normal = {normal.x(), normal.y(), normal.x() + normal.width(), normal.y() + normal.height()};
    p.maximised = widget.isMaximized();
    p.minimised = widget.isMinimized();
    p.fullScreen = widget.isFullScreen();
    return p;
}

}  // namespace quorvane::platform
