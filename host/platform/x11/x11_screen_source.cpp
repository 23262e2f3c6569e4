// The screen-capture facility on X11: displays from RandR (Xinerama where RandR does not
// describe them) and pixels of the root window.
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <chrono>
#include <memory>

#include "platform/idle_pool.h"
#include "platform/screen_source.h"
#include "platform/x11/monitor_layout.h"
#include "platform/x11/screen_grab.h"
#include "platform/x11/x11_desktop.h"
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

/// A connection with the shared memory its grabs go through. Kept between captures: a fresh
/// segment costs the server and this process a page fault per 4 KB page on first use (35 ms
/// for a 1080p screen on the machines measured, against under 1 ms once warm).
struct CaptureSession {
    XcbConnection conn;
    std::unique_ptr<ShmSegment> segment;  // declared after conn: released before it closes
};

IdlePool<CaptureSession>& sessions() {
    // A minute covers a burst of captures (every display of the picker, then the chosen one);
    // after that the memory goes back.
    static IdlePool<CaptureSession> pool(std::chrono::seconds(60), 4);
    return pool;
}

class X11ScreenSource final : public ScreenSource {
public:
    explicit X11ScreenSource(CaptureUse use) : use_(use) {}

    // One connection per enumeration: the list and every rectangle in it come from one
    // conversation with the server.
    std::vector<ScreenRect> displays() override {
        XcbConnection conn;
        xcb_screen_t* screen = conn.screen();
        if (!screen) return {};
        const ScreenRect root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
        return chooseMonitors(randrMonitors(conn.get(), screen->root), xineramaHeads(conn.get()), root);
    }

    CaptureResult captureRect(const ScreenRect& rect) override {
        if (use_ == CaptureUse::Once) {
            // Plain GetImage on a connection of its own. For 1080p in a fresh process: 3 ms,
            // against 10-25 ms through a new shared-memory segment, whose every page faults
            // on both sides the first time it is written and read.
            XcbConnection conn;
            xcb_screen_t* screen = conn.screen();
            if (!screen) return {{}, "connect to the X display failed"};
            std::unique_ptr<ShmSegment> none;
            return grabRootRect(conn.get(), screen, rect, none, false);
        }
        std::unique_ptr<CaptureSession> session = sessions().take();
        const bool reused = session != nullptr;
        if (!session) session = std::make_unique<CaptureSession>();
        CaptureResult result = grab(*session, rect);
        // A kept connection may have gone stale (the server restarted, say): one fresh try.
        if (!result.ok() && reused) {
            session = std::make_unique<CaptureSession>();
            result = grab(*session, rect);
        }
        if (result.ok() && session->conn.ok()) sessions().put(std::move(session));
        return result;
    }

private:
    static CaptureResult grab(CaptureSession& session, const ScreenRect& rect) {
        xcb_screen_t* screen = session.conn.screen();
        if (!screen) return {{}, "connect to the X display failed"};
        return grabRootRect(session.conn.get(), screen, rect, session.segment);
    }

    const CaptureUse use_;
};

}  // namespace

std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse use) { return std::make_unique<X11ScreenSource>(use); }

}  // namespace x11

}  // namespace quorvane::platform
