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
    RootPainter() : conn_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        gc_ = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc_, screen_->root, 0, nullptr);
    }
    ~RootPainter() { xcb_disconnect(conn_); }

    void fill(const ScreenRect& r, std::uint32_t rgb) {
        xcb_change_gc(conn_, gc_, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t rect{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                                   static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())};
        xcb_poly_fill_rectangle(conn_, screen_->root, gc_, 1, &rect);
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));  // round trip: drawn
    }

private:
    xcb_connection_t* conn_;
    xcb_screen_t* screen_ = nullptr;
    xcb_gcontext_t gc_ = 0;
};

std::array<std::uint8_t, 4> rgba(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
            255};
}

/// The first pixel of `image` that is not `rgb`, as "x,y", or "" when all are.
std::string firstOther(const platform::RgbaImage& image, std::uint32_t rgb) {
    const auto want = rgba(rgb);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
            if (!std::equal(want.begin(), want.end(), p)) return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

class X11Grab : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new quorvane::testing::XvfbDisplay(70, 79); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(display_->ok()) << "no free display for Xvfb"; }

    static quorvane::testing::XvfbDisplay* display_;
    std::unique_ptr<platform::ScreenSource> screen_ = platform::makeScreenSource();
    RootPainter painter_;
};
quorvane::testing::XvfbDisplay* X11Grab::display_ = nullptr;

TEST_F(X11Grab, EveryGrabShowsTheScreenAsItIsNowWhateverSizeCameBefore) {
    const std::vector<ScreenRect> displays = screen_->displays();
    const ScreenRect whole = displays.empty() ? ScreenRect{} : displays[0];
    ASSERT_EQ(whole, (ScreenRect{0, 0, 1280, 800}));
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
        painter_.fill(whole, step.colour);
        const platform::CaptureResult shot = screen_->captureRect(step.rect);
        ASSERT_TRUE(shot.ok()) << shot.error;
        EXPECT_EQ(shot.image.width, step.rect.width());
        EXPECT_EQ(shot.image.height, step.rect.height());
        EXPECT_EQ(firstOther(shot.image, step.colour), "") << "stale or misread pixels at that point";
    }
}

TEST_F(X11Grab, GrabsFromSeveralThreadsAtOnceEachGetTheirOwnRectangle) {
    painter_.fill({0, 0, 640, 800}, 0x336699);
    painter_.fill({640, 0, 1280, 800}, 0x996633);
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

TEST_F(X11Grab, PlainGetImageInStripsReadsWhatSharedMemoryReads) {
    // Bands 37 rows high in changing colours, so a strip put in the wrong place shows.
    for (int y = 0, i = 0; y < 800; y += 37, ++i)
        painter_.fill({0, y, 1280, std::min(800, y + 37)}, 0x10305070u * static_cast<std::uint32_t>(i + 1) & 0xffffff);
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    for (const ScreenRect rect : {ScreenRect{0, 0, 1280, 800}, ScreenRect{13, 5, 1011, 799}}) {
        std::unique_ptr<platform::x11::ShmSegment> none, segment;
        const platform::CaptureResult plain = platform::x11::grabRootRect(conn, screen, rect, none, false);
        const platform::CaptureResult shm = platform::x11::grabRootRect(conn, screen, rect, segment, true);
        ASSERT_TRUE(plain.ok() && shm.ok()) << plain.error << shm.error;
        EXPECT_EQ(none, nullptr) << "the plain way makes no shared memory";
        EXPECT_NE(segment, nullptr);
        EXPECT_EQ(plain.image.width, rect.width());
        EXPECT_EQ(plain.image.height, rect.height());
        EXPECT_TRUE(plain.image.pixels == shm.image.pixels);
        segment.reset();  // detached before the connection closes
    }
    xcb_disconnect(conn);
}

}  // namespace
