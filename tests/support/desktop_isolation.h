#pragma once
// Unit tests reach no desktop of the developer's: before any test runs, the addresses of the
// session's display and bus are taken away, so a piece that would open one fails at once
// instead of grabbing a key or registering an icon on the real desktop. Tests that need a
// server start their own and point the variables at it (see xvfb_display.h).
#include <cstdlib>

namespace quorvane::testing {

inline void isolateFromDesktop() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // Unset, the bus library would try to launch a bus of its own; this address is refused.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace quorvane::testing
