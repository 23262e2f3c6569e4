// The program's windows through Qt (which owns them) and the X server (which says whether
// they are on screen); the desktop's active window through EWMH.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/qt/qt_windows.h"
#include "platform/window_system.h"
#include "platform/x11/window_geometry.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/xcb_connection.h"

namespace quorvane::platform {
namespace x11 {
namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool viewable(xcb_connection_t* conn, xcb_window_t window) {
    XcbPtr<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), nullptr));
    return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_atom_t internAtom(xcb_connection_t* conn, const char* name) {
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QRect toQRect(const ScreenRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

/// Qt's screens in the server's pixels with their scale. A screen's top-left corner is the same
/// in both kinds of pixel; its size is the logical size times the ratio.
std::vector<ScaledScreen> scaledScreens() {
    std::vector<ScaledScreen> out;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const double k = s->devicePixelRatio();
        out.push_back({{g.x(), g.y(), g.x() + static_cast<int>(std::lround(g.width() * k)),
                        g.y() + static_cast<int>(std::lround(g.height() * k))},
                       k});
    }
    return out;
}

/// Widget geometry (device-independent pixels) that covers `rect` (the server's pixels).
QRect toWidgetGeometry(const ScreenRect& rect) {
    const LogicalRect r = logicalGeometry(rect, scaledScreens());
    return QRect(r.x, r.y, r.width, r.height);
}

/// The widget property that holds the minimum size while region mode lifts it.
constexpr const char* kSavedMinimum = "quorvaneMinimumBeforeCover";

/// "Stay on top" switched on the live window: the QWidget learns the flag without being
/// re-created (which would unmap it), and the platform window passes it to the window
/// manager as _NET_WM_STATE_ABOVE.
void setStaysOnTop(QWidget* widget, QWindow* window, bool on) {
    if (widget) widget->overrideWindowFlags(widget->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    window->setFlag(Qt::WindowStaysOnTopHint, on);
}

class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(const GuiPort& gui) : gui_(gui) {}

    std::vector<WindowHandle> processWindows() override {
        std::vector<WindowHandle> out;
        gui_.run([&] {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w->handle()) out.push_back(w->winId());
        });
        return out;
    }

    bool windowOnScreen(WindowHandle handle) override {
        bool on = false;
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            xcb_connection_t* conn = qtConnection();
            on = w && conn && !(w->windowStates() & Qt::WindowMinimized) &&
                 viewable(conn, static_cast<xcb_window_t>(handle));
        });
        return on;
    }

    void showWithoutActivating(WindowHandle handle) override {
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            if (!w) return;
            QWidget* widget = widgetOf(w);
            if (!widget) {
                w->show();
                return;
            }
            const bool had = widget->testAttribute(Qt::WA_ShowWithoutActivating);
            widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
            if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
            widget->show();
            widget->setAttribute(Qt::WA_ShowWithoutActivating, had);
        });
    }

    std::optional<WindowPlacement> placement(WindowHandle handle) override {
        std::optional<WindowPlacement> out;
        gui_.run([&] {
            // Kept in Qt's device-independent pixels: a placement only ever goes back to
            // restorePlacement, which hands it to Qt unchanged.
            if (const QWidget* widget = widgetOf(handle)) out = placementOf(*widget);
        });
        return out;
    }

    void coverAsTopmost(WindowHandle handle, const ScreenRect& rect) override {
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            QWidget* widget = w ? widgetOf(w) : nullptr;
            if (!widget) return;
            setStaysOnTop(widget, w, true);
            // A maximised window is pinned by the window manager; it has to be normal to move.
            if (widget->windowState() != Qt::WindowNoState) widget->setWindowState(Qt::WindowNoState);
            // The window's minimum size is in device-independent pixels and may exceed a small
            // display at a high scale; it is lifted while the window covers a display.
            const QRect geometry = toWidgetGeometry(rect);
            if (!widget->property(kSavedMinimum).isValid())
                widget->setProperty(kSavedMinimum, widget->minimumSize());
            widget->setMinimumSize(widget->minimumSize().boundedTo(geometry.size()));
            widget->setGeometry(geometry);
            widget->show();
            widget->raise();
            widget->activateWindow();
        });
    }

    void restorePlacement(WindowHandle handle, const WindowPlacement& p) override {
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            QWidget* widget = w ? widgetOf(w) : nullptr;
            if (!widget) return;
            setStaysOnTop(widget, w, false);
            if (widget->windowState() != Qt::WindowNoState) widget->setWindowState(Qt::WindowNoState);
            if (const QVariant minimum = widget->property(kSavedMinimum); minimum.isValid()) {
                widget->setMinimumSize(minimum.toSize());
                widget->setProperty(kSavedMinimum, QVariant());
            }
            widget->setGeometry(toQRect(p.normal));
            Qt::WindowStates state = Qt::WindowNoState;
            if (p.maximised) state |= Qt::WindowMaximized;
            if (p.fullScreen) state |= Qt::WindowFullScreen;
            if (p.minimised) state |= Qt::WindowMinimized;
            if (state != Qt::WindowNoState) widget->setWindowState(state);
        });
    }

    ActiveWindowFrame activeWindowFrame() override {
        ActiveWindowFrame out;
        XcbConnection conn;
        xcb_screen_t* screen = conn.screen();
        if (!screen) return out;
        xcb_connection_t* c = conn.get();
        const xcb_atom_t activeAtom = internAtom(c, "_NET_ACTIVE_WINDOW");
        if (activeAtom == XCB_ATOM_NONE) return out;
        XcbPtr<xcb_get_property_reply_t> prop(xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!prop || xcb_get_property_value_length(prop.get()) < 4) return out;
        xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(prop.get()));
        if (window == XCB_NONE) return out;

        // The visible frame is the window manager's frame: the ancestor that is a child of
        // the root window (the window itself when nothing reparented it).
        out.status = ActiveWindowFrame::Status::NoBounds;
        for (int depth = 0; depth < 64; ++depth) {
            XcbPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree) return out;
            if (tree->parent == tree->root || tree->parent == XCB_NONE) break;
            window = tree->parent;
        }
        XcbPtr<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!geo) return out;
        out.status = ActiveWindowFrame::Status::Found;
        // A minimised (unmapped) window shows nothing on screen.
        if (!viewable(c, window)) return out;
        const int border = geo->border_width;
        out.frame = {geo->x, geo->y, geo->x + geo->width + 2 * border, geo->y + geo->height + 2 * border};
        return out;
    }

private:
    const GuiPort& gui_;
};

}  // namespace

std::unique_ptr<WindowSystem> makeWindowSystem(const GuiPort& gui) { return std::make_unique<X11WindowSystem>(gui); }

}  // namespace x11

}  // namespace quorvane::platform
