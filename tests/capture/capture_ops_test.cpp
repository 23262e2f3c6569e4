// ListMonitors, CaptureMonitor, CaptureActiveWindow and the bounds helpers on a fake screen.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include "capture/capture.h"
#include "capture/fakes.h"
#include "shell/shell_link.h"

using namespace quorvane;
using namespace quorvane::testing;
using platform::ActiveWindowFrame;

namespace {

// Wires a real Capture to fakes that a test can steer and inspect. The doubles and the shell are
// declared before capture, so they are built before it and destroyed after it. The screen and
// windows pointers aim into the same object; the mutexes in the fakes keep a Rig from being
// copied, so they cannot end up aimed at another one.
struct Rig {
    FakeScreen screenDouble;
    FakeWindows windowsDouble;
    ShellLink shell;
    Capture capture{screenDouble, windowsDouble, shell};
    FakeScreen* screen = &screenDouble;
    FakeWindows* windows = &windowsDouble;
    explicit Rig(std::vector<ScreenRect> displays = {{0, 0, 1920, 1080}}) : screenDouble(std::move(displays)) {}
};

// Strict decoding turns any stray character into an empty array and so a null image, which makes
// the callers' size checks fail instead of passing on damaged text.
QImage decode(const QString& text) {
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return QImage::fromData(bytes, "PNG");
}

}  // namespace

struct LabelCase {
    std::vector<ScreenRect> displays;
    QStringList labels;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows its labels rather
// than raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.labels.join(" | ").toStdString(); }

class MonitorLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MonitorLabels, ListMonitorsNamesEachDisplayInOrder) {
    Rig s(GetParam().displays);
    Result<std::vector<Monitor>> monitors = s.capture.ListMonitors();
    ASSERT_TRUE(monitors.ok());
    QStringList labels;
    for (std::size_t i = 0; i < monitors->size(); ++i) {
        const Monitor& m = (*monitors)[i];
        // Displays are given as edges while a Monitor holds an origin and a size, hence the
        // width() and height() calls below.
        const ScreenRect& d = GetParam().displays[i];
        EXPECT_EQ(m.index, qint64(i));
        EXPECT_EQ(m.x, d.left);
        EXPECT_EQ(m.y, d.top);
        EXPECT_EQ(m.width, d.width());
        EXPECT_EQ(m.height, d.height());
        labels << m.label;
    }
    // Comparing whole lists also catches a missing monitor, which the loop above would pass over
    // because it runs only as far as the returned list.
    EXPECT_EQ(labels, GetParam().labels);
}

// Sizes come from edges: {1920, 0, 4480, 1440} is 4480 - 1920 = 2560 wide. Labels count from 1
// although indexes start at 0, and displays left of or above the origin keep their negative
// coordinates.
INSTANTIATE_TEST_SUITE_P(
    Displays, MonitorLabels,
    ::testing::Values(
        LabelCase{{{0, 0, 1920, 1080}}, {QStringLiteral("Экран 1 — 1920×1080 @ (0,0)")}},
        LabelCase{{{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}},
                  {QStringLiteral("Экран 1 — 1920×1080 @ (0,0)"), QStringLiteral("Экран 2 — 2560×1440 @ (1920,0)")}},
        LabelCase{{{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
                  {QStringLiteral("Экран 1 — 1920×1080 @ (0,0)"), QStringLiteral("Экран 2 — 1280×1024 @ (-1280,0)")}},
        LabelCase{{{0, -900, 1600, 0}},
                  {QStringLiteral("Экран 1 — 1600×900 @ (0,-900)")}}));

// The escapes pin the exact code points, since a hyphen or a letter x would look much the same in
// a literal.
TEST(MonitorLabels, UseEmDashAndMultiplicationSign) {
    const QString label = monitorLabel(1, 2560, 1440, 1920, 0);
    EXPECT_EQ(label.toStdU32String(), U"Экран 2 \u2014 2560\u00d71440 @ (1920,0)");
}

TEST(MonitorJson, HasThePageKeys) {
    const QJsonObject o = Monitor::fromBounds(1, {-1280, 0, 0, 1024}).toJson();
    EXPECT_EQ(o.value("index").toInteger(), 1);
    EXPECT_EQ(o.value("x").toInteger(), -1280);
    EXPECT_EQ(o.value("y").toInteger(), 0);
    EXPECT_EQ(o.value("width").toInteger(), 1280);
    EXPECT_EQ(o.value("height").toInteger(), 1024);
    EXPECT_EQ(o.value("label").toString(), QStringLiteral("Экран 2 — 1280×1024 @ (-1280,0)"));
    // The count makes an added key fail here too, not just a missing or renamed one.
    EXPECT_EQ(o.size(), 6);
}

TEST(ListMonitors, FailsWithoutDisplays) {
    // The empty vector has to be passed explicitly, because a Rig without arguments gets one
    // display.
    Rig s(std::vector<ScreenRect>{});
    Result<std::vector<Monitor>> r = s.capture.ListMonitors();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("no displays found"));
}

struct IndexCase {
    int displays;
    qint64 index;
    const char* error;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << "index " << c.index << " of " << c.displays << " displays"; }

class CaptureMonitorIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(CaptureMonitorIndex, RejectsIndexesOutsideTheList) {
    std::vector<ScreenRect> displays;
    // Lays the displays side by side, each 100 wide and 50 high, so display 1 spans x 100 to 200.
    for (int i = 0; i < GetParam().displays; ++i) displays.push_back({i * 100, 0, i * 100 + 100, 50});
    Rig s(displays);
    Result<QString> r = s.capture.CaptureMonitor(GetParam().index);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QString::fromUtf8(GetParam().error));
    EXPECT_TRUE(s.screen->captured.empty()) << "nothing is captured for a bad index";
}

// The range in the message ends at count - 1, so index 2 of 2 displays is the first one too high.
// With no displays there is no range to name, and the missing displays are reported instead.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureMonitorIndex,
                         ::testing::Values(IndexCase{1, -1, "invalid monitor index -1 (0..0)"},
                                           IndexCase{1, 1, "invalid monitor index 1 (0..0)"},
                                           IndexCase{2, 5, "invalid monitor index 5 (0..1)"},
                                           IndexCase{2, 2, "invalid monitor index 2 (0..1)"},
                                           IndexCase{0, 0, "no displays found"}));

TEST(CaptureMonitor, ReturnsTheDisplaysExactPixelsAsOpaquePng) {
    // The second display is 101 - 64 = 37 wide, so an RGB row takes 111 bytes. That is not a
    // multiple of four, which exposes mistakes with padded rows, and the offset of 64 tells it
    // apart from display 0.
    Rig s({{0, 0, 64, 48}, {64, 0, 101, 31}});
    Result<QString> r = s.capture.CaptureMonitor(1);
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    ASSERT_EQ(s.screen->captured.size(), 1u);
    EXPECT_EQ(s.screen->captured[0], (ScreenRect{64, 0, 101, 31}));

    const QByteArray png = QByteArray::fromBase64(r->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_EQ(r->size() % 4, 0) << "padded";
    EXPECT_FALSE(r->contains('\n'));
    // Guards the reads below. The signature takes 8 bytes, the chunk length and type 8, width and
    // height 8, which puts bit depth at offset 24 and colour type at 25.
    ASSERT_GE(png.size(), 26);
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.at(24), 8) << "8 bits per channel";
    EXPECT_EQ(png.at(25), 2) << "truecolour without alpha";

    const QImage img = decode(*r);
    ASSERT_EQ(img.size(), QSize(37, 31));
    EXPECT_FALSE(img.hasAlphaChannel());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The pattern depends on virtual-screen position, so image x is shifted by the
            // display's left edge. Pixel (0,0) must be fakePixel(64, 0), or 192, 0, 64; display 0
            // would give 0, 0, 0.
            const auto p = fakePixel(64 + x, y);
            ASSERT_EQ(img.pixel(x, y), qRgb(p[0], p[1], p[2])) << x << "," << y;
        }
}

// The outer error adds a prefix for the reader, while cause() still holds the platform's own text.
TEST(CaptureMonitor, NamesTheFailedCaptureAndKeepsTheCause) {
    Rig s;
    s.screen->failWith = "GetImage failed (X error 8)";
    Result<QString> r = s.capture.CaptureMonitor(0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("capture failed: GetImage failed (X error 8)"));
    ASSERT_NE(r.error().cause(), nullptr);
    EXPECT_EQ(r.error().cause()->text(), QStringLiteral("GetImage failed (X error 8)"));
}

TEST(CaptureMonitor, CapturesOfSeveralDisplaysRunTogether) {
    Rig s({{0, 0, 200, 100}, {200, 0, 500, 100}, {-300, 0, 0, 100}});
    std::vector<std::thread> threads;
    // Every slot starts as an error, so one that was never filled fails the ok() check. Each
    // thread writes only its own slot, so the vector needs no lock.
    std::vector<Result<QString>> results(3, Error(QStringLiteral("not run")));
    // The index is captured by value because the loop changes i while earlier threads may still be
    // running.
    for (int i = 0; i < 3; ++i) threads.emplace_back([&, i] { results[std::size_t(i)] = s.capture.CaptureMonitor(i); });
    // All threads must be joined before the results are read and before the Rig they use goes
    // away.
    for (auto& t : threads) t.join();
    const int widths[] = {200, 300, 300};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(results[std::size_t(i)].ok());
        EXPECT_EQ(decode(*results[std::size_t(i)]).width(), widths[i]);
    }
}

// The result takes the smallest left and top and the largest right and bottom: -1280 from the
// second display, -300 and 3840 from the third, 1224 from the second. Without displays it is a
// default rectangle, not an error.
TEST(VirtualScreenBounds, HoldsEveryDisplayIncludingGaps) {
    Rig s({{0, 0, 1920, 1080}, {-1280, 200, 0, 1224}, {1920, -300, 3840, 780}});
    EXPECT_EQ(s.capture.virtualScreenBounds(), (ScreenRect{-1280, -300, 3840, 1224}));
    Rig none(std::vector<ScreenRect>{});
    EXPECT_EQ(none.capture.virtualScreenBounds(), (ScreenRect{}));
}

// The name also becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
struct ActiveCase {
    const char* name;
    ActiveWindowFrame active;
    ScreenRect expected;   // when no error
    const char* error;     // or the error text
};

void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }

class ActiveWindowBounds : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(ActiveWindowBounds, ClipsToTheDisplaysAndNeedsFourPixels) {
    Rig s({{0, 0, 1920, 1080}});
    s.windows->active = GetParam().active;
    Result<ScreenRect> r = s.capture.activeWindowBounds();
    if (GetParam().error) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), QString::fromUtf8(GetParam().error));
    } else {
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        EXPECT_EQ(*r, GetParam().expected);
    }
}

using St = ActiveWindowFrame::Status;
// The four-pixel minimum applies to each side after clipping. A window from x 1916 keeps 1920 -
// 1916 = 4 columns and passes; from 1917 it keeps 3 and fails, however wide it really is. Reversed
// edges are put in order first. A found window with a default rectangle counts as out of view, not
// as one without bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActiveWindowBounds,
    ::testing::Values(
        ActiveCase{"inside", {St::Found, {100, 100, 500, 400}}, {100, 100, 500, 400}, nullptr},
        ActiveCase{"halfOffLeft", {St::Found, {-200, 50, 200, 250}}, {0, 50, 200, 250}, nullptr},
        ActiveCase{"fourByFour", {St::Found, {10, 10, 14, 14}}, {10, 10, 14, 14}, nullptr},
        ActiveCase{"threeHigh", {St::Found, {10, 10, 110, 13}}, {}, "окно вне видимой области экрана"},
        ActiveCase{"fourVisibleOfMany", {St::Found, {1916, 0, 2500, 40}}, {1916, 0, 1920, 40}, nullptr},
        ActiveCase{"threeVisibleOfMany", {St::Found, {1917, 0, 2500, 40}}, {}, "окно вне видимой области экрана"},
        ActiveCase{"reversedEdges", {St::Found, {500, 400, 100, 100}}, {100, 100, 500, 400}, nullptr},
        ActiveCase{"minimised", {St::Found, {}}, {}, "окно вне видимой области экрана"},
        ActiveCase{"farOutside", {St::Found, {-32000, -32000, -31800, -31900}}, {}, "окно вне видимой области экрана"},
        ActiveCase{"noWindow", {St::NoWindow, {}}, {}, "активное окно не найдено"},
        ActiveCase{"noBounds", {St::NoBounds, {}}, {}, "не удалось получить границы окна"}),
    [](const auto& info) { return std::string(info.param.name); });

// Clipping moves the left edge from -100 to 0, leaving 60 by 120 - 20 = 100 pixels.
TEST(CaptureActiveWindow, CapturesOnlyTheVisiblePart) {
    Rig s({{0, 0, 640, 480}});
    s.windows->active = {St::Found, {-100, 20, 60, 120}};
    Result<QString> r = s.capture.CaptureActiveWindow();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(s.screen->captured.back(), (ScreenRect{0, 20, 60, 120}));
    EXPECT_EQ(decode(*r).size(), QSize(60, 100));
}

// A bounds error ends the operation before the screen is touched, and its text gets no "capture
// failed" prefix.
TEST(CaptureActiveWindow, PassesBoundsErrorsOnUnchanged) {
    Rig s;
    s.windows->active = {St::NoWindow, {}};
    Result<QString> r = s.capture.CaptureActiveWindow();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("активное окно не найдено"));
    EXPECT_TRUE(s.screen->captured.empty());
}

// The displays can change between two questions; every operation asks once and uses that
// one answer for the count and the rectangles alike.
TEST(DisplayEnumeration, EachOperationAsksForTheDisplaysOnce) {
    Rig s({{0, 0, 64, 48}, {64, 0, 128, 48}});
    // The fake's default active window overlaps these displays, so CaptureActiveWindow succeeds
    // without further setup.
    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"ListMonitors", [&] { return s.capture.ListMonitors().ok(); }},
        {"CaptureMonitor", [&] { return s.capture.CaptureMonitor(1).ok(); }},
        {"CaptureActiveWindow", [&] { return s.capture.CaptureActiveWindow().ok(); }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        // Reset for each operation, so that one count does not include the calls of the one
        // before.
        s.screen->enumerations = 0;
        EXPECT_TRUE(run());
        EXPECT_EQ(s.screen->enumerations, 1);
    }
}
