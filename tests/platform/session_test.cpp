/*
 * Checks how the kind of session is chosen from three environment strings, with a table of inputs
 * and expected kinds run through sessionKindOf. In the table a non-empty first string outweighs
 * the other two. With it empty, a session type of x11 wins over a Wayland display name.
 */
#include "platform/session.h"

#include <gtest/gtest.h>

namespace quorvane::platform {
namespace {

struct SessionCase {
    const char* what;
    // Filled by position: Qt's platform choice, the Wayland display name, the login's session
    // type. All are strings, so a changed order would still compile.
    SessionEnvironment env;
    SessionKind expected;
};

class SessionChoice : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionChoice, FollowsTheEnvironment) {
    EXPECT_EQ(sessionKindOf(GetParam().env), GetParam().expected) << GetParam().what;
}

// Cases are named by index because gtest allows only letters, digits and underscores in a test
// name, which the texts in `what` do not keep to.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionChoice,
    ::testing::Values(
        SessionCase{"nothing set: X11 as ever", {"", "", ""}, SessionKind::X11},
        SessionCase{"a Wayland login", {"", "wayland-0", "wayland"}, SessionKind::Wayland},
        SessionCase{"a compositor started from a console", {"", "wayland-1", "tty"}, SessionKind::Wayland},
        SessionCase{"a compositor with no login type at all", {"", "wayland-1", ""}, SessionKind::Wayland},
        SessionCase{"a Wayland compositor nested in an X11 login", {"", "wayland-1", "x11"}, SessionKind::X11},
        SessionCase{"Qt told to use X11 in a Wayland session", {"xcb", "wayland-0", "wayland"}, SessionKind::X11},
        SessionCase{"Qt told to use Wayland", {"wayland", "", "x11"}, SessionKind::Wayland},
        SessionCase{"Qt's list: the first entry counts", {"wayland;xcb", "wayland-0", ""}, SessionKind::Wayland},
        SessionCase{"Qt's list with X11 first", {"xcb;wayland", "wayland-0", "wayland"}, SessionKind::X11},
        SessionCase{"a Wayland shell integration option", {"wayland-egl:option", "", ""}, SessionKind::Wayland},
        SessionCase{"offscreen", {"offscreen", "wayland-0", "wayland"}, SessionKind::X11}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace quorvane::platform
