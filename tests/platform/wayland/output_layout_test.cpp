/*
 * Checks how outputs placed in the compositor's logical coordinates are laid out in physical
 * pixels. An output takes its size from its mode, and its position has to follow the pixel sizes
 * of its neighbours, since outputs that touch logically would overlap or drift apart if each were
 * scaled on its own. A table fixes exact rectangles for typical arrangements. A sweep over mixed
 * scales then checks the general rules: no overlap, and no gaps within a row.
 */
#include "platform/wayland/output_layout.h"

#include <gtest/gtest.h>

namespace quorvane::platform::wayland {
namespace {

// Arguments run logical position, logical size, mode size, transform. The scale is not passed but
// implied by mode against logical size: 1920 over 1280 is 1.5.
OutputGeometry output(int x, int y, int lw, int lh, int mw, int mh, int transform = 0) {
    return {"OUT", x, y, lw, lh, mw, mh, transform};
}

struct LayoutCase {
    const char* what;
    std::vector<OutputGeometry> outputs;
    // Left, top, right, bottom, with right and bottom just past the last pixel. Entries match
    // `outputs` by index, so an output without a mode keeps its place as an empty rectangle.
    std::vector<ScreenRect> expected;
};

class PhysicalLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PhysicalLayout, PlacesEachOutput) {
    EXPECT_EQ(physicalLayout(GetParam().outputs), GetParam().expected) << GetParam().what;
}

// With scale 2 at the left, the scale 1 output at logical x 1920 has to start at 3840, where its
// neighbour's pixels end; its own scale would put it at 1920, inside that neighbour. With the
// scales swapped, its own scale would give 3840 and leave a gap after 1920.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicalLayout,
    ::testing::Values(
        LayoutCase{"one output at scale 1", {output(0, 0, 1920, 1080, 1920, 1080)}, {{0, 0, 1920, 1080}}},
        LayoutCase{"scale 2: the mode, not the logical size", {output(0, 0, 960, 540, 1920, 1080)}, {{0, 0, 1920, 1080}}},
        LayoutCase{"scale 1.5 side by side: logical positions times the scale",
                   {output(0, 0, 1280, 720, 1920, 1080), output(1280, 0, 1280, 720, 1920, 1080)},
                   {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}},
        LayoutCase{"a fractional scale that does not divide the mode: the next output touches",
                   {output(0, 0, 911, 512, 1366, 768), output(911, 0, 911, 512, 1366, 768)},
                   {{0, 0, 1366, 768}, {1366, 0, 2732, 768}}},
        LayoutCase{"scale 1 right of scale 2: touching, not inside it",
                   {output(0, 0, 1920, 1080, 3840, 2160), output(1920, 0, 1920, 1080, 1920, 1080)},
                   {{0, 0, 3840, 2160}, {3840, 0, 5760, 1080}}},
        LayoutCase{"scale 2 right of scale 1: no gap",
                   {output(0, 0, 1920, 1080, 1920, 1080), output(1920, 0, 640, 360, 1280, 720)},
                   {{0, 0, 1920, 1080}, {1920, 0, 3200, 720}}},
        LayoutCase{"an output left of the origin",
                   {output(0, 0, 1920, 1080, 1920, 1080), output(-1280, 0, 1280, 1024, 1280, 1024)},
                   {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}}},
        LayoutCase{"stacked with mixed scales: the lower one starts below the upper one's pixels",
                   {output(0, 0, 1280, 720, 2560, 1440), output(0, 720, 1920, 1080, 1920, 1080)},
                   {{0, 0, 2560, 1440}, {0, 1440, 1920, 2520}}},
        LayoutCase{"a quarter-turned output is as tall as its mode is wide",
                   {output(0, 0, 1080, 1920, 1920, 1080, 1)}, {{0, 0, 1080, 1920}}},
        LayoutCase{"an output without a mode stays empty, the rest as before",
                   {output(0, 0, 1920, 1080, 0, 0), output(1920, 0, 1920, 1080, 1920, 1080)},
                   {{}, {1920, 0, 3840, 1080}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return "case" + std::to_string(info.index); });

TEST(PhysicalLayout, NoTwoOutputsOverlapWhateverTheirScales) {
    // Three in a row and one below, every pair of scales among 1, 1.25, 1.5, 2 and 3.
    const int modes[] = {1920, 2400, 2880, 3840, 5760};
    // Five modes in three places give 125 arrangements. Logical sizes stay at 1920×1080, so the
    // mode width alone sets the scale, as in 2400 / 1920 = 1.25.
    for (int a : modes)
        for (int b : modes)
            for (int c : modes) {
                const int la = 1920, lb = 1920, lc = 1920;
                // Multiplying before dividing keeps the integer height exact: 2400 * 1080 / 1920
                // is 1350, while 2400 / 1920 first would truncate to 1. The fourth output sits
                // below the first but has the second one's scale, so one column can hold two pixel
                // widths.
                const std::vector<OutputGeometry> outs{output(0, 0, la, 1080, a, a * 1080 / 1920),
                                                       output(la, 0, lb, 1080, b, b * 1080 / 1920),
                                                       output(la + lb, 0, lc, 1080, c, c * 1080 / 1920),
                                                       output(0, 1080, la, 1080, b, b * 1080 / 1920)};
                const std::vector<ScreenRect> r = physicalLayout(outs);
                for (std::size_t i = 0; i < r.size(); ++i)
                    for (std::size_t j = i + 1; j < r.size(); ++j) {
                        // Edges are exclusive, so a shared edge counts as apart; being clear in
                        // one direction is enough.
                        const bool apart = r[i].right <= r[j].left || r[j].right <= r[i].left ||
                                           r[i].bottom <= r[j].top || r[j].bottom <= r[i].top;
                        EXPECT_TRUE(apart) << a << " " << b << " " << c << ": " << i << " and " << j;
                    }
                // Alone in a row, neighbours touch; the one below may widen its column's stretch.
                const std::vector<ScreenRect> row =
                    physicalLayout({outs[0], outs[1], outs[2]});
                // Exact contact is checked without the fourth output: with a = 1920 and b = 3840
                // that one is 3840 pixels wide under a first output of 1920.
                EXPECT_EQ(row[0].right, row[1].left) << a << " " << b << " " << c;
                EXPECT_EQ(row[1].right, row[2].left) << a << " " << b << " " << c;
            }
}

}  // namespace
}  // namespace quorvane::platform::wayland
