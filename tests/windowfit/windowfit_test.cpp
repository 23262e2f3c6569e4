/*
 * Checks the window sizing arithmetic without a desktop: a table-backed query supplies the work
 * area and DPI, and expected results are written out as numbers. The main table runs each row
 * through the whole chain, from physical pixels to logical size to window size, minimum and zoom.
 * The other tests call the scale, zoom and fit functions directly, to pin edge cases the table
 * would blur.
 */
#include "windowfit.h"

#include <gtest/gtest.h>

using namespace windowfit;

namespace {

// The area starts out absent, so a test that leaves it unset exercises the path where no work area
// can be had.
struct TableQuery : WorkAreaQuery {
    std::optional<Rect> area;
    int dpi = 96;
    std::optional<Rect> workArea() const override { return area; }
    int systemDpi() const override { return dpi; }
};

// The logical size is the expected intermediate result; the fields after it are the expected fit.
struct Row {
    const char* label;
    std::optional<Rect> area;  // physical pixels
    int dpi;
    Size logical;
    int width, height, minWidth, minHeight;
    double zoom;
};

// The program's own design values, spelled out so a change of the defaults shows here.
const Design kDesign{{1440, 900}, {900, 560}, 0.94, 0.75};

Fit fitFor(const TableQuery& q) { return fitToWorkArea(q, kDesign); }

}  // namespace

TEST(WindowFit, WorkAreasOfCommonScreens) {
    // The 150 % row, traced: 144 DPI gives scale 1.5, so 2560 × 1400 is cut to 1706 × 933. Times
    // 0.94 that rounds to 1604 × 877, and the height decides the zoom, 877 / 900.
    const Row rows[] = {
        {"full HD", Rect{0, 0, 1920, 1040}, 96, {1920, 1040}, 1805, 978, 900, 560, 1.0},
        {"laptop 1366", Rect{0, 0, 1366, 728}, 96, {1366, 728}, 1284, 684, 900, 560, 0.76},
        {"150 % scale", Rect{0, 0, 2560, 1400}, 144, {1706, 933}, 1604, 877, 900, 560, 877.0 / 900},
        {"zoom raised to its floor", Rect{0, 0, 1024, 728}, 96, {1024, 728}, 963, 684, 900, 560, 0.75},
        {"smaller than the minimum", Rect{0, 0, 800, 560}, 96, {800, 560}, 800, 560, 800, 560, 0.75},
        {"work area not at the origin", Rect{100, 40, 1466, 768}, 96, {1366, 728}, 1284, 684, 900, 560, 0.76},
        {"query fails", std::nullopt, 96, {0, 0}, 1440, 900, 900, 560, 1.0},
        {"empty rectangle", Rect{10, 10, 10, 500}, 96, {0, 0}, 1440, 900, 900, 560, 1.0},
        {"inverted rectangle", Rect{0, 500, 800, 0}, 96, {0, 0}, 1440, 900, 900, 560, 1.0},
        {"unknown DPI counts as 96", Rect{0, 0, 1920, 1040}, 0, {1920, 1040}, 1805, 978, 900, 560, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        TableQuery q;
        q.area = r.area;
        q.dpi = r.dpi;
        // Checked before the fit, so a wrong unit conversion shows up apart from a wrong fit.
        EXPECT_EQ(workArea(q), r.logical);
        const Fit f = fitFor(q);
        EXPECT_EQ(f.width, r.width);
        EXPECT_EQ(f.height, r.height);
        EXPECT_EQ(f.minWidth, r.minWidth);
        EXPECT_EQ(f.minHeight, r.minHeight);
        // The zoom is a quotient of integers, so it is compared with a tolerance rather than
        // exactly.
        EXPECT_NEAR(f.zoom, r.zoom, 1e-9);
    }
}

TEST(WindowFit, SystemScaleFromDpi) {
    // The last pair covers the fallback: a DPI of 0 must give scale 1.0, not 0, since workArea
    // divides by it.
    const std::pair<int, double> rows[] = {{96, 1.0}, {144, 1.5}, {192, 2.0}, {120, 1.25}, {0, 1.0}};
    for (auto [dpi, scale] : rows) {
        TableQuery q;
        q.dpi = dpi;
        EXPECT_DOUBLE_EQ(systemScale(q), scale) << dpi;
    }
}

TEST(WindowFit, ZoomEdges) {
    struct Z { int w, h, pw, ph; double smallest, want; };
    const Z rows[] = {
        {1440, 900, 1440, 900, 0.75, 1.0},   // exactly the design size
        {2000, 1200, 1440, 900, 0.75, 1.0},  // larger never zooms in
        {1296, 900, 1440, 900, 0.75, 0.9},   // narrower: the width decides
        {100, 100, 0, 900, 0.75, 1.0},       // no preferred size
        {100, 100, 1440, -1, 0.75, 1.0},
    };
    for (const Z& z : rows)
        EXPECT_NEAR(zoom(z.w, z.h, z.pw, z.ph, z.smallest), z.want, 1e-12) << z.w << "x" << z.h;
}

TEST(WindowFit, HalvesRoundAwayFromZero) {
    // 1050 × 0.94 = 987 exactly; 1025 × 0.94 = 963.5 → 964; 975 × 0.94 = 916.5 → 917.
    EXPECT_EQ(computeFit({1025, 975}, kDesign).width, 964);
    EXPECT_EQ(computeFit({1025, 975}, kDesign).height, 917);
}

TEST(WindowFit, DesignDefaultsAreTheProgramsDesign) {
    const Design defaults;
    EXPECT_EQ(defaults.preferred, kDesign.preferred);
    EXPECT_EQ(defaults.minimum, kDesign.minimum);
    EXPECT_EQ(defaults.fraction, kDesign.fraction);
    EXPECT_EQ(defaults.smallestZoom, kDesign.smallestZoom);
}
