// The X11 pieces that need no server: the choice of display list and the pixel conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/x11/grab_geometry.h"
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

struct StrideCase {
    const char* name;
    int width, bitsPerPixel, scanlinePad;
    std::size_t expected;
};

void PrintTo(const StrideCase& c, std::ostream* os) { *os << c.name; }

class ZRowStride : public ::testing::TestWithParam<StrideCase> {};

TEST_P(ZRowStride, PadsEveryRowAsTheServerDoes) {
    const StrideCase& c = GetParam();
    EXPECT_EQ(zRowStride(c.width, c.bitsPerPixel, c.scanlinePad), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZRowStride,
    ::testing::Values(
        // 16 bits a pixel: an odd width carries two bytes of padding on a 32-bit pad.
        StrideCase{"depth16Even", 998, 16, 32, 1996}, StrideCase{"depth16Odd997", 997, 16, 32, 1996},
        StrideCase{"depth16Odd999", 999, 16, 32, 2000}, StrideCase{"depth16One", 1, 16, 32, 4},
        StrideCase{"depth16Pad16", 997, 16, 16, 1994},
        // 24 bits packed in 3 bytes: padded to the next 4 bytes.
        StrideCase{"packed24", 5, 24, 32, 16}, StrideCase{"packed24Aligned", 4, 24, 32, 12},
        // 32 bits a pixel never needs padding on a 32-bit pad, but does on a 64-bit one.
        StrideCase{"depth32", 997, 32, 32, 3988}, StrideCase{"depth32Pad64", 997, 32, 64, 3992},
        StrideCase{"zeroWidth", 0, 16, 32, 0}, StrideCase{"padNotBytes", 10, 16, 12, 0},
        StrideCase{"noPad", 10, 16, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClipCase {
    const char* name;
    ScreenRect rect, bounds, expected;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Intersect : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Intersect, KeepsOnlyThePartOnTheRootWindow) {
    const ClipCase& c = GetParam();
    EXPECT_EQ(intersect(c.rect, c.bounds), c.expected);
}

const ScreenRect RootWindow{0, 0, 1920, 1080};

INSTANTIATE_TEST_SUITE_P(
    Cases, Intersect,
    ::testing::Values(ClipCase{"inside", {10, 20, 110, 220}, RootWindow, {10, 20, 110, 220}},
                      ClipCase{"whole", RootWindow, RootWindow, RootWindow},
                      ClipCase{"negativeLeft", {-1280, 0, 0, 1024}, RootWindow, {}},
                      ClipCase{"straddlesLeftAndTop", {-100, -50, 300, 200}, RootWindow, {0, 0, 300, 200}},
                      ClipCase{"pastRightAndBottom", {1600, 900, 2600, 1500}, RootWindow, {1600, 900, 1920, 1080}},
                      ClipCase{"largerThanRoot", {-10, -10, 2000, 1100}, RootWindow, RootWindow},
                      ClipCase{"touchingEdge", {1920, 0, 2000, 100}, RootWindow, {}},
                      ClipCase{"farAway", {5000, 5000, 5100, 5100}, RootWindow, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertToRgba, WritesRowsAtTheGivenOutputStride) {
    // One 2×2 BGRX block written into the middle of a 4-pixel-wide picture: the bytes between
    // its rows belong to other pixels and must stay as they were.
    const std::uint8_t src[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    std::uint8_t out[2 * 16];
    std::memset(out, 0xee, sizeof out);
    convertToRgba(src, 8, 2, 2, PixelFormat{}, out + 4, 16);
    const std::uint8_t e = 0xee;
    const std::uint8_t expected[] = {e, e, e, e, 3, 2, 1, 255, 6, 5, 4, 255, e, e, e, e,
                                     e, e, e, e, 9, 8, 7, 255, 12, 11, 10, 255, e, e, e, e};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}
