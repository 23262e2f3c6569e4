// Display rectangles in the server's pixels turned into Qt's device-independent window
// geometry, at the scales a desktop may use.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/x11/window_geometry.h"

using namespace quorvane::platform;
using namespace quorvane::platform::x11;

namespace {

struct GeometryCase {
    const char* name;
    ScreenRect physical;
    std::vector<ScaledScreen> screens;
    LogicalRect expected;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class LogicalGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LogicalGeometry, CoversTheDisplayInDeviceIndependentPixels) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(logicalGeometry(c.physical, c.screens), c.expected);
}

const ScreenRect Hd{0, 0, 1920, 1080}, Right{1920, 0, 3200, 1024}, Left{-1280, 0, 0, 1024};

INSTANTIATE_TEST_SUITE_P(
    Cases, LogicalGeometry,
    ::testing::Values(
        GeometryCase{"scale1", Hd, {{Hd, 1.0}}, {0, 0, 1920, 1080}},
        GeometryCase{"scale2", Hd, {{Hd, 2.0}}, {0, 0, 960, 540}},
        GeometryCase{"scale1_5", Hd, {{Hd, 1.5}}, {0, 0, 1280, 720}},
        GeometryCase{"scale1_25", Hd, {{Hd, 1.25}}, {0, 0, 1536, 864}},
        // A second display keeps its corner: x stays 1920 in both kinds of pixel.
        GeometryCase{"secondDisplayScale2", Right, {{Hd, 2.0}, {Right, 2.0}}, {1920, 0, 640, 512}},
        GeometryCase{"mixedScales", Right, {{Hd, 2.0}, {Right, 1.0}}, {1920, 0, 1280, 1024}},
        GeometryCase{"leftOfOrigin", Left, {{Left, 2.0}, {Hd, 2.0}}, {-1280, 0, 640, 512}},
        // Part of one display: the offset from its corner is scaled too.
        GeometryCase{"insideDisplay", {100, 50, 500, 250}, {{Hd, 2.0}}, {50, 25, 200, 100}},
        // At 1.5, 1000 pixels cannot be hit (666 gives 999, 667 gives 1001): one more rather
        // than one short. 1001 is hit exactly, as Qt rounds 1000.5 up.
        GeometryCase{"unreachableAtFractional", {0, 0, 1000, 1000}, {{Hd, 1.5}}, {0, 0, 667, 667}},
        GeometryCase{"oddAtFractional", {0, 0, 1001, 1001}, {{Hd, 1.5}}, {0, 0, 667, 667}},
        GeometryCase{"noScreenKnown", Right, {}, {1920, 0, 1280, 1024}},
        // A head Qt does not list: mapped through the nearest screen's scale and corner.
        GeometryCase{"headQtDoesNotList", Right, {{Hd, 2.0}}, {960, 0, 640, 512}},
        GeometryCase{"nearestOfTwo", {5000, 0, 5400, 300}, {{Hd, 1.0}, {Right, 2.0}}, {3460, 0, 200, 150}},
        // Centre on no screen: the one it overlaps most decides.
        GeometryCase{"overlapDecides", {1800, 1000, 1900, 1200}, {{Hd, 2.0}}, {1800 / 2, 1000 / 2, 50, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
