// The X11 screen facility against a private Xvfb: grabs that reuse kept connections and shared
// memory must still return exactly what is on the screen now.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/screen_source.h"
#include "platform/x11/screen_grab.h"
#include "support/xvfb_display.h"

using namespace quorvane;
using platform::ScreenRect;

namespace {

/// Paints rectangles of the root window in solid colours (0xRRGGBB).
class RootPainter {
public:
    // A null name makes xcb read DISPLAY, so the private server has to be running before a painter
    // is built. screen_ points into data owned by the connection and must not be used after the
    // disconnect.
    RootPainter() : conn_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        gc_ = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc_, screen_->root, 0, nullptr);
    }
    ~RootPainter() { xcb_disconnect(conn_); }

    void fill(const ScreenRect& r, std::uint32_t rgb) {
        // The number goes to the server as a raw pixel value. On a 24-bit root with the usual
        // masks that is the colour itself; on a 16-bit root only the low 16 bits count, so there
        // it is not the 0xRRGGBB colour.
        xcb_change_gc(conn_, gc_, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t rect{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                                   static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())};
        xcb_poly_fill_rectangle(conn_, screen_->root, gc_, 1, &rect);
        // xcb buffers requests, and the grabs use other connections. Waiting for a reply sends the
        // fill and, as the server handles a connection's requests in order, proves it was carried
        // out. Without this a grab could still see the previous colour. The reply is allocated
        // with malloc, hence free.
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));  // round trip: drawn
    }

private:
    xcb_connection_t* conn_;
    xcb_screen_t* screen_ = nullptr;
    xcb_gcontext_t gc_ = 0;
};

// The casts keep the low byte of each shift: 0x336699 gives 0x33, 0x66, 0x99 and an opaque 255.
std::array<std::uint8_t, 4> rgba(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
            255};
}

/// The first pixel of `image` that is not `rgb`, as "x,y", or "" when all are.
std::string firstOther(const platform::RgbaImage& image, std::uint32_t rgb) {
    const auto want = rgba(rgb);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Rows are packed without padding, four bytes a pixel: in an image 100 wide, pixel 2,3
            // starts at byte (3 * 100 + 2) * 4 = 1208. Widening y first keeps the product out of
            // int.
            const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
            if (!std::equal(want.begin(), want.end(), p)) return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

// One server serves all tests of a suite, while the painter is made anew for each test. Suites
// derived from this fixture run the same static set-up and tear-down, so each starts its own
// server; display_ is cleared in between.
class X11Grab : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new quorvane::testing::XvfbDisplay(70, 79); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    // A fatal failure in SetUp makes gtest skip the test body.
    void SetUp() override { ASSERT_TRUE(display_->ok()) << "no free display for Xvfb"; }

    static quorvane::testing::XvfbDisplay* display_;
    RootPainter painter_;
};
quorvane::testing::XvfbDisplay* X11Grab::display_ = nullptr;

/// The screen source as the running program uses it (connections and shared memory kept
/// between captures) and as a one-shot command does (plain reads, nothing kept).
class X11Source : public X11Grab, public ::testing::WithParamInterface<platform::CaptureUse> {
protected:
    // Made anew for each test, so whatever it keeps between captures builds up within one test and
    // is not carried into the next.
    std::unique_ptr<platform::ScreenSource> screen_ = platform::makeScreenSource(GetParam());
};

INSTANTIATE_TEST_SUITE_P(Uses, X11Source,
                         ::testing::Values(platform::CaptureUse::Repeated, platform::CaptureUse::Once),
                         [](const auto& info) {
                             return info.param == platform::CaptureUse::Repeated ? "Repeated" : "Once";
                         });

TEST_P(X11Source, EveryGrabShowsTheScreenAsItIsNowWhateverSizeCameBefore) {
    const std::vector<ScreenRect> displays = screen_->displays();
    // With no display found this becomes an empty rectangle, and the assertion below fails instead
    // of an element being read that is not there.
    const ScreenRect whole = displays.empty() ? ScreenRect{} : displays[0];
    ASSERT_EQ(whole, (ScreenRect{0, 0, 1280, 800}));
    // The sizes run 100 × 50, 1280 × 800, 1 × 1, 1277 × 793 and 1280 × 800. No colour repeats, so
    // a pixel kept from an earlier step cannot pass for a current one.
    struct Step {
        ScreenRect rect;
        std::uint32_t colour;
    };
    // Small, whole, small again, odd width: kept memory is reused, grown, and read with the
    // new rectangle's row length each time.
    const Step steps[] = {{{10, 10, 110, 60}, 0xff0000},
                          {whole, 0x00ff00},
                          {{500, 300, 501, 301}, 0x0000ff},
                          {{3, 7, 1280, 800}, 0x123456},
                          {whole, 0xfedcba}};
    for (const Step& step : steps) {
        // The whole screen is painted, not just the step's rectangle, so an unpainted area cannot
        // be the cause of a wrong colour.
        painter_.fill(whole, step.colour);
        const platform::CaptureResult shot = screen_->captureRect(step.rect);
        ASSERT_TRUE(shot.ok()) << shot.error;
        EXPECT_EQ(shot.image.width, step.rect.width());
        EXPECT_EQ(shot.image.height, step.rect.height());
        EXPECT_EQ(firstOther(shot.image, step.colour), "") << "stale or misread pixels at that point";
    }
}

TEST_P(X11Source, GrabsFromSeveralThreadsAtOnceEachGetTheirOwnRectangle) {
    // Both halves are 640 × 800. If the threads got each other's pictures the sizes would still
    // match, and only the colours would tell.
    painter_.fill({0, 0, 640, 800}, 0x336699);
    painter_.fill({640, 0, 1280, 800}, 0x996633);
    // Counted by both threads, so it has to be atomic; the verdict is given after the joins, on
    // the test's own thread.
    std::atomic<int> wrong{0};
    auto worker = [&](ScreenRect rect, std::uint32_t colour) {
        for (int i = 0; i < 15; ++i) {
            const platform::CaptureResult shot = screen_->captureRect(rect);
            if (!shot.ok() || !firstOther(shot.image, colour).empty()) ++wrong;
        }
    };
    std::thread left(worker, ScreenRect{0, 0, 640, 800}, 0x336699);
    std::thread right(worker, ScreenRect{640, 0, 1280, 800}, 0x996633);
    left.join();
    right.join();
    EXPECT_EQ(wrong, 0);
}

// The bands make 22 rows of colour, the last only 23 pixels high (777 to 800). The product is
// taken before the mask: the first band is 0x305070, the second 0x60a0e0, and no two bands share a
// colour.
TEST_F(X11Grab, PlainGetImageInStripsReadsWhatSharedMemoryReads) {
    // Bands 37 rows high in changing colours, so a strip put in the wrong place shows.
    for (int y = 0, i = 0; y < 800; y += 37, ++i)
        painter_.fill({0, y, 1280, std::min(800, y + 37)}, 0x10305070u * static_cast<std::uint32_t>(i + 1) & 0xffffff);
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    // The second rectangle starts and ends inside bands and is 998 wide, so its rows do not line
    // up with those of the full screen.
    for (const ScreenRect rect : {ScreenRect{0, 0, 1280, 800}, ScreenRect{13, 5, 1011, 799}}) {
        // Declared inside the loop, so the shared-memory grab begins without a segment for each
        // rectangle.
        std::unique_ptr<platform::x11::ShmSegment> none, segment;
        const platform::CaptureResult plain = platform::x11::grabRootRect(conn, screen, rect, none, false);
        const platform::CaptureResult shm = platform::x11::grabRootRect(conn, screen, rect, segment, true);
        ASSERT_TRUE(plain.ok() && shm.ok()) << plain.error << shm.error;
        EXPECT_EQ(none, nullptr) << "the plain way makes no shared memory";
        EXPECT_NE(segment, nullptr);
        EXPECT_EQ(plain.image.width, rect.width());
        EXPECT_EQ(plain.image.height, rect.height());
        // Both pictures come from an unchanged screen, so they must agree in every byte, alpha
        // included.
        EXPECT_TRUE(plain.image.pixels == shm.image.pixels);
        segment.reset();  // detached before the connection closes
    }
    xcb_disconnect(conn);
}

// X answers GetImage with BadMatch when the rectangle leaves the screen. The grab must therefore
// ask for the part on the root alone and place it correctly within an image of the full requested
// size.
TEST_F(X11Grab, RectanglesReachingPastTheRootWindowReadBlackOutside) {
    painter_.fill({0, 0, 1280, 800}, 0x40c080);
    struct Case {
        const char* name;
        // `rect` cut to 0,0 to 1280,800. It is empty for whollyOutside, whose exclusive right edge
        // of 0 just touches the root.
        ScreenRect rect, onRoot;  // onRoot: the part the server holds
    };
    const Case cases[] = {
        {"leftOfOrigin", {-300, 100, 200, 400}, {0, 100, 200, 400}},
        {"aboveAndLeft", {-20, -30, 60, 50}, {0, 0, 60, 50}},
        {"pastRightAndBottom", {1000, 600, 1500, 1000}, {1000, 600, 1280, 800}},
        {"whollyOutside", {-640, 0, 0, 480}, {}},
        {"oddWidthStraddling", {1277, 3, 1290, 11}, {1277, 3, 1280, 11}},
    };
    // Each way gets its own connection. In the shared-memory round one segment pointer passes
    // through all cases, so a later grab may meet memory left by a larger or smaller one.
    for (const bool useShm : {true, false}) {
        xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        std::unique_ptr<platform::x11::ShmSegment> segment;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (useShm ? " shared memory" : " plain"));
            const platform::CaptureResult shot = platform::x11::grabRootRect(conn, screen, c.rect, segment, useShm);
            ASSERT_TRUE(shot.ok()) << shot.error;
            ASSERT_EQ(shot.image.width, c.rect.width());
            ASSERT_EQ(shot.image.height, c.rect.height());
            std::string wrong;
            // The loops run in root coordinates. For oddWidthStraddling, 13 wide from 1277, image
            // columns 0 to 2 must show the colour and columns 3 to 12 black.
            for (int y = c.rect.top; y < c.rect.bottom && wrong.empty(); ++y)
                for (int x = c.rect.left; x < c.rect.right; ++x) {
                    const bool on = x >= c.onRoot.left && x < c.onRoot.right && y >= c.onRoot.top && y < c.onRoot.bottom;
                    // Outside means opaque black: rgba(0) has alpha 255, so zeroed memory alone
                    // would not match.
                    const auto want = rgba(on ? 0x40c080 : 0x000000);
                    // Subtracting the origin turns root coordinates into image positions: with
                    // left at -300, root column 0 is image column 300.
                    const std::uint8_t* p = shot.image.pixels.data() +
                                            (std::size_t(y - c.rect.top) * shot.image.width + (x - c.rect.left)) * 4;
                    if (!std::equal(want.begin(), want.end(), p)) {
                        wrong = std::to_string(x) + "," + std::to_string(y);
                        // Leaves the row; the outer loop then stops because `wrong` is no longer
                        // empty, which keeps the first mismatch.
                        break;
                    }
                }
            EXPECT_EQ(wrong, "") << "first wrong pixel (root coordinates)";
        }
        segment.reset();  // detached before the connection closes
        xcb_disconnect(conn);
    }
}

/// A 16-bit server: two bytes a pixel, so every row of odd width ends in two bytes of padding.
class X11Grab16 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new quorvane::testing::XvfbDisplay(70, 79, "1280x800x16"); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(display_->ok()) << "no free display for Xvfb"; }

    static quorvane::testing::XvfbDisplay* display_;
};
quorvane::testing::XvfbDisplay* X11Grab16::display_ = nullptr;

TEST_F(X11Grab16, OddWidthsAfterALargerGrabReadUnshearedRows) {
    {
        // Cells 23 × 19 pixels in many colours: a row read from the wrong place shows at once.
        RootPainter painter;
        // `i` runs on from row to row, giving 43 rows of 56 cells. The multiplication is meant to
        // wrap in 32 bits, and the shift leaves a 24-bit number, of which this server uses the low
        // 16 bits.
        for (int y = 0, i = 0; y < 800; y += 19)
            for (int x = 0; x < 1280; x += 23, ++i)
                painter.fill({x, y, std::min(1280, x + 23), std::min(800, y + 19)},
                             (0x9e3779b9u * static_cast<std::uint32_t>(i + 1)) >> 8);
    }
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    // At another depth the rows would be padded differently, and the test would not exercise what
    // it is for.
    ASSERT_EQ(screen->root_depth, 16);
    std::unique_ptr<platform::x11::ShmSegment> segment, none;
    const ScreenRect whole{0, 0, 1280, 800};
    // The reference for all the checks below. Its rows are 1280 * 2 = 2560 bytes, a multiple of
    // four, so it has no padding that could be misread.
    const platform::CaptureResult first = platform::x11::grabRootRect(conn, screen, whole, segment, true);
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_NE(segment, nullptr) << "the larger grab keeps its shared memory";
    // Odd and even widths in turn, each through the kept, larger segment; each must read what
    // the whole picture holds there.
    for (const ScreenRect rect : {ScreenRect{101, 37, 1098, 637}, ScreenRect{0, 0, 999, 800},
                                  ScreenRect{13, 301, 1014, 800}, ScreenRect{5, 5, 1003, 405},
                                  ScreenRect{1279, 0, 1280, 800}}) {
        SCOPED_TRACE("width " + std::to_string(rect.width()));
        // The first rectangle is 997 wide: 1994 bytes of pixels, stored as 1996. Stepping by 1994
        // would shift each further row by one more pixel, and stepping by the 2560 of the larger
        // grab would go wrong from the second row on.
        const platform::CaptureResult shot = platform::x11::grabRootRect(conn, screen, rect, segment, true);
        ASSERT_TRUE(shot.ok()) << shot.error;
        std::string wrong;
        for (int y = 0; y < rect.height() && wrong.empty(); ++y) {
            const std::uint8_t* got = shot.image.pixels.data() + std::size_t(y) * rect.width() * 4;
            // The same row inside the whole picture, whose rows are 1280 pixels long: for the
            // rectangle at 101,37 the first row starts at (37 * 1280 + 101) * 4 = 189844.
            const std::uint8_t* want =
                first.image.pixels.data() + (std::size_t(rect.top + y) * 1280 + rect.left) * 4;
            if (!std::equal(got, got + rect.width() * 4, want)) wrong = "row " + std::to_string(y);
        }
        EXPECT_EQ(wrong, "") << "shared memory read with the wrong row length";
        const platform::CaptureResult plain = platform::x11::grabRootRect(conn, screen, rect, none, false);
        ASSERT_TRUE(plain.ok()) << plain.error;
        // Compared with the shared-memory picture, already checked against the whole one, so all
        // three readings must agree.
        EXPECT_TRUE(plain.image.pixels == shot.image.pixels) << "plain GetImage reads the same";
    }
    segment.reset();  // detached before the connection closes
    xcb_disconnect(conn);
}

}  // namespace
