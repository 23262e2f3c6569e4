// The screen-capture facility on X11: displays from RandR (Xinerama where RandR does not
// describe them) and pixels of the root window.
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include "platform/screen_source.h"
#include "platform/x11/monitor_layout.h"
#include "platform/x11/screen_grab.h"
#include "platform/x11/xcb_connection.h"

namespace quorvane::platform {
namespace x11 {
namespace {

std::vector<ScreenRect> randrMonitors(xcb_connection_t* conn, xcb_window_t root) {
    std::vector<ScreenRect> out;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_randr_id);
    if (!ext || !ext->present) return out;
    XcbPtr<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(conn, xcb_randr_query_version(conn, 1, 5), nullptr));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
        return out;
    XcbPtr<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(conn, xcb_randr_get_monitors(conn, root, 1), nullptr));
    if (!reply) return out;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        out.push_back({m->x, m->y, m->x + m->width, m->y + m->height});
    }
    return out;
}

std::vector<ScreenRect> xineramaHeads(xcb_connection_t* conn) {
    std::vector<ScreenRect> out;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_xinerama_id);
    if (!ext || !ext->present) return out;
    XcbPtr<xcb_xinerama_is_active_reply_t> active(
        xcb_xinerama_is_active_reply(conn, xcb_xinerama_is_active(conn), nullptr));
    if (!active || !active->state) return out;
    XcbPtr<xcb_xinerama_query_screens_reply_t> reply(
        xcb_xinerama_query_screens_reply(conn, xcb_xinerama_query_screens(conn), nullptr));
    if (!reply) return out;
    for (auto it = xcb_xinerama_query_screens_screen_info_iterator(reply.get()); it.rem;
         xcb_xinerama_screen_info_next(&it)) {
        const xcb_xinerama_screen_info_t* s = it.data;
        out.push_back({s->x_org, s->y_org, s->x_org + s->width, s->y_org + s->height});
    }
    return out;
}

class X11ScreenSource final : public ScreenSource {
public:
    int displayCount() override { return static_cast<int>(monitors().size()); }

    ScreenRect displayBounds(int index) override {
        const std::vector<ScreenRect> all = monitors();
        if (index < 0 || index >= static_cast<int>(all.size())) return {};
        return all[static_cast<std::size_t>(index)];
    }

    CaptureResult captureRect(const ScreenRect& rect) override {
        XcbConnection conn;
        xcb_screen_t* screen = conn.screen();
        if (!screen) return {{}, "connect to the X display failed"};
        return grabRootRect(conn.get(), screen, rect);
    }

private:
    // Asked afresh every time: displays come and go between calls.
    static std::vector<ScreenRect> monitors() {
        XcbConnection conn;
        xcb_screen_t* screen = conn.screen();
        if (!screen) return {};
        const ScreenRect root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
        return chooseMonitors(randrMonitors(conn.get(), screen->root), xineramaHeads(conn.get()), root);
    }
};

}  // namespace
}  // namespace x11

std::unique_ptr<ScreenSource> makeScreenSource() { return std::make_unique<x11::X11ScreenSource>(); }

}  // namespace quorvane::platform
