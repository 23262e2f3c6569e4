#pragma once
// A connection of its own to the X server for one piece of work, closed on every path.
// Captures and enumerations each open one, so they run side by side without sharing state.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quorvane::platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
/// Owns a reply or error that xcb allocated with malloc.
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

class XcbConnection {
public:
    XcbConnection() : conn_(xcb_connect(nullptr, &screenNumber_)) {}
    ~XcbConnection() {
        if (conn_) xcb_disconnect(conn_);
    }
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    /// False when the server could not be reached; xcb still hands out an object then.
    bool ok() const { return conn_ && !xcb_connection_has_error(conn_); }
    xcb_connection_t* get() const { return conn_; }

    /// The default screen the display name chose, or nullptr.
    xcb_screen_t* screen() const {
        if (!ok()) return nullptr;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
            if (i == screenNumber_) return it.data;
        return nullptr;
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t* conn_;
};

}  // namespace quorvane::platform::x11
