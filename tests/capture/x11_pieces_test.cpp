// The X11 pieces that need no server: the choice of display list and the pixel conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/x11/monitor_layout.h"
#include "platform/x11/screen_grab.h"

using namespace quorvane::platform;
using namespace quorvane::platform::x11;

struct LayoutCase {
    const char* name;
    std::vector<ScreenRect> randr, xinerama;
    ScreenRect root;
    std::vector<ScreenRect> expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ChooseMonitors : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ChooseMonitors, PicksTheListThatDescribesEveryHead) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(chooseMonitors(c.randr, c.xinerama, c.root), c.expected);
}

const ScreenRect A{0, 0, 1920, 1080}, B{1920, 0, 3200, 1024}, L{-1280, 0, 0, 1024}, Root{0, 0, 3200, 1080};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseMonitors,
    ::testing::Values(
        // A RandR desktop: Xinerama mirrors it, RandR's order stands.
        LayoutCase{"randrDesktop", {B, A}, {A, B}, Root, {B, A}},
        LayoutCase{"randrWithoutXinerama", {A, L}, {}, Root, {A, L}},
        // Xinerama over two X screens (Xephyr): RandR sees only the first screen.
        LayoutCase{"xineramaScreens", {A}, {A, B}, Root, {A, B}},
        LayoutCase{"xineramaOnly", {}, {A, B}, Root, {A, B}},
        LayoutCase{"nothingButRoot", {}, {}, Root, {Root}},
        LayoutCase{"nothing", {}, {}, ScreenRect{}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertToRgba, ReadsBgrxWordsAndPadsRows) {
    // Two rows of two pixels, 4 bytes of row padding.
    const std::uint8_t src[] = {1, 2, 3, 99, 4, 5, 6, 99, 0, 0, 0, 0, 7, 8, 9, 99, 10, 11, 12, 99, 0, 0, 0, 0};
    std::uint8_t out[16];
    convertToRgba(src, 12, 2, 2, PixelFormat{}, out);
    const std::uint8_t expected[] = {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

TEST(ConvertToRgba, ScalesNarrowChannelsToFullRange) {
    // RGB 565, little-endian: white, pure red, pure green, pure blue.
    PixelFormat f{16, true, 0xf800, 0x07e0, 0x001f};
    const std::uint16_t px[] = {0xffff, 0xf800, 0x07e0, 0x001f};
    std::uint8_t src[8];
    std::memcpy(src, px, sizeof src);
    std::uint8_t out[16];
    convertToRgba(src, 8, 4, 1, f, out);
    const std::uint8_t expected[] = {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

TEST(ConvertToRgba, HonoursMostSignificantByteFirstServers) {
    PixelFormat f{32, false, 0xff0000, 0xff00, 0xff};
    const std::uint8_t src[] = {0, 10, 20, 30};  // X R G B
    std::uint8_t out[4];
    convertToRgba(src, 4, 1, 1, f, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[3], 255);
}
