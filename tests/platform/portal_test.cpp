/*
 * Tests the way from the desktop portal's screenshot to the pictures of single displays. One
 * picture covers the whole desktop, so portalPart finds a display's share of it and
 * cutPortalPicture copies the shares into the asked rectangle; takePortalFile reads the picture's
 * bytes and deletes the file. The screen source runs on PortalSourceParts, callbacks that the
 * tests replace: it looks up the desktop's kept answer, makes the screenshot call and turns its
 * ending into a picture or an error text. Captures that run together share one call.
 */
#include "platform/xdg/permission_store.h"
#include "platform/xdg/portal_answer.h"
#include "platform/xdg/portal_file.h"
#include "platform/xdg/portal_picture.h"
#include "platform/xdg/portal_screen_source.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace quorvane::platform {
namespace {

// ---- where each display stands in the portal's picture ----

struct PartCase {
    const char* what;
    // The display and the box round all displays, both as x, y, width and height in the desktop's
    // units. The picture's size and the expected part are in pixels; an empty part means the
    // display is not in the picture.
    QRect logical, bounds;
    QSize picture;
    QRect expected;
};

class PortalPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(PortalPart, IsTheDisplaysShareOfThePicture) {
    const PartCase& c = GetParam();
    EXPECT_EQ(portalPart(c.logical, c.bounds, c.picture), c.expected) << c.what;
}

// The expected parts come from rounded edges, not rounded widths. At scale 1.5 the left edge is
// 853 * 1.5 = 1279.5, so 1280, and the right edge is 1706 * 1.5 = 2559, which leaves a width of
// 1279. Positions count from the box's corner, so a display at -1280 starts at 0. Where width and
// height give different scales, as 1000/1920 and 1000/1080 do, there is no part.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortalPart,
    ::testing::Values(
        PartCase{"one display, scale 1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
        PartCase{"one display, the desktop's scale 2", {0, 0, 960, 540}, {0, 0, 960, 540}, {1920, 1080},
                 {0, 0, 1920, 1080}},
        PartCase{"the right one of two", {1920, 0, 1280, 1024}, {0, 0, 3200, 1080}, {3200, 1080},
                 {1920, 0, 1280, 1024}},
        PartCase{"a display left of the origin", {-1280, 0, 1280, 720}, {-1280, 0, 3200, 1080}, {3200, 1080},
                 {0, 0, 1280, 720}},
        PartCase{"scale 1.5 with a side that rounds", {853, 0, 853, 480}, {0, 0, 1706, 480}, {2559, 720},
                 {1280, 0, 1279, 720}},
        PartCase{"a picture of some other shape", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {1000, 1000}, {}},
        PartCase{"a display outside the box", {4000, 0, 100, 100}, {0, 0, 1920, 1080}, {1920, 1080}, {}}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return "case" + std::to_string(info.index); });

QImage filled(int w, int h, const std::function<QRgb(int, int)>& colour) {
    // A new QImage has no defined content, so each pixel has to be set. RGB32 counts them all as
    // opaque.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, colour(x, y));
    return image;
}

std::array<int, 4> pixelAt(const RgbaImage& image, int x, int y) {
    // Rows follow each other without padding, four bytes to a pixel: in an image 30 wide, (25, 5)
    // starts at byte (5 * 30 + 25) * 4 = 700. The point must lie inside the image.
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(CutPortalPicture, TakesEachDisplaysPixelsFromItsPartAndBlackBetween) {
    // Two displays side by side at scale 1, the right one shorter: the picture spans both.
    const QImage picture = filled(30, 20, [](int x, int y) { return qRgb(x * 8, y * 12, x < 20 ? 10 : 200); });
    // The two rectangles of a display are written differently. The first is a QRect with width and
    // height; the second, like the rectangle asked for, gives left, top, right and bottom. The
    // right display is thus {20, 0, 10, 10} and {20, 0, 30, 10}, 10 by 10 both times.
    const std::vector<PortalDisplay> displays{{{0, 0, 20, 20}, {0, 0, 20, 20}}, {{20, 0, 10, 10}, {20, 0, 30, 10}}};
    const CaptureResult all = cutPortalPicture(picture, displays, {0, 0, 30, 20});
    ASSERT_TRUE(all.ok()) << all.error;
    // Column 3, row 17 of the left display: 3 * 8 = 24, 17 * 12 = 204 and the left one's blue, 10.
    EXPECT_EQ(pixelAt(all.image, 3, 17), (std::array<int, 4>{24, 204, 10, 255}));
    EXPECT_EQ(pixelAt(all.image, 25, 5), (std::array<int, 4>{200, 60, 200, 255}));
    EXPECT_EQ(pixelAt(all.image, 25, 15), (std::array<int, 4>{0, 0, 0, 255})) << "below the short display";
    const CaptureResult right = cutPortalPicture(picture, displays, {20, 0, 30, 10});
    ASSERT_TRUE(right.ok());
    EXPECT_EQ(right.image.width, 10);
    EXPECT_EQ(pixelAt(right.image, 0, 0), (std::array<int, 4>{160, 0, 200, 255}));
}

TEST(CutPortalPicture, ScalesADisplayWhoseOwnScaleIsNotTheDesktops) {
    // The desktop's picture at scale 2; the program places the display at its mode, 1:1 here.
    const QImage picture = filled(40, 20, [](int, int) { return qRgb(90, 30, 60); });
    // The display is 20 by 10 both on the desktop and in the capture, but 40 by 20 in the picture,
    // so its part is halved. With a single colour the way of scaling does not matter, and (19, 9),
    // the last pixel, shows that the result is filled to its corner.
    const CaptureResult r = cutPortalPicture(picture, {{{0, 0, 20, 10}, {0, 0, 20, 10}}}, {0, 0, 20, 10});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(pixelAt(r.image, 19, 9), (std::array<int, 4>{90, 30, 60, 255}));
}

TEST(CutPortalPicture, RefusesAPictureThatDoesNotShowTheDisplays) {
    const QImage picture = filled(10, 40, [](int, int) { return qRgb(1, 2, 3); });
    const CaptureResult r = cutPortalPicture(picture, {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}}, {0, 0, 1920, 1080});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("does not show the displays"), std::string::npos) << r.error;
}

// ---- the portal's file ----

class PortalFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Returns the full path. The file is closed when f goes out of scope, so its bytes are on hand
    // for the reader. EXPECT is used because ASSERT can only return from a function without a
    // result.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QString uri(const QString& path) { return QUrl::fromLocalFile(path).toString(); }
};

TEST_F(PortalFile, ReadsTheUsersOwnFileAndDeletesIt) {
    // These bytes are no complete PNG: the file is handed over as it is, and decoding is left to a
    // later step.
    const QString path = write(QStringLiteral("Screenshot.png"), QByteArrayLiteral("\x89PNG picture"));
    const Result<QByteArray> got = takePortalFile(uri(path), ::getuid());
    ASSERT_TRUE(got.ok()) << got.error().text().toStdString();
    EXPECT_EQ(got.value(), QByteArrayLiteral("\x89PNG picture"));
    EXPECT_FALSE(QFile::exists(path)) << "the portal's copy is left behind";
}

TEST_F(PortalFile, RefusesAndKeepsWhatIsNotTheUsersOwnRegularFile) {
    const QString target = write(QStringLiteral("secret"), QByteArrayLiteral("someone's file"));
    const QString link = dir.filePath(QStringLiteral("out.png"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    const QString named = write(QStringLiteral("kept"), QByteArrayLiteral("a file with two names"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    // A hard link, unlike the symbolic one above: both names now belong to the same regular file
    // with a link count of 2, so a check for links alone would not notice it.
    ASSERT_EQ(::link(QFile::encodeName(named).constData(), QFile::encodeName(second).constData()), 0);
    const QString other = write(QStringLiteral("other.png"), QByteArrayLiteral("theirs"));
    struct Case {
        const char* what;
        QString uri;
        uid_t owner;
        const char* says;
    };
    // The expected owner is an argument, so ::getuid() + 1 makes a file "another user's" without a
    // second account.
    const Case cases[] = {
        {"a link to another file", uri(link), ::getuid(), "is a link"},
        {"a folder", uri(dir.filePath(QStringLiteral("folder.png"))), ::getuid(), "folder"},
        {"another user's file", uri(other), ::getuid() + 1, "belongs to another user"},
        {"no local file", QStringLiteral("https://example.org/x.png"), ::getuid(), "names no local file"},
        {"nothing there", uri(dir.filePath(QStringLiteral("gone.png"))), ::getuid(), "gone.png"},
        {"a file with another name", uri(second), ::getuid(), "has other names"},
    };
    for (const Case& c : cases) {
        const Result<QByteArray> got = takePortalFile(c.uri, c.owner);
        ASSERT_FALSE(got.ok()) << c.what;
        EXPECT_TRUE(got.error().text().contains(QLatin1String(c.says))) << c.what << ": " << got.error().text().toStdString();
    }
    EXPECT_TRUE(QFile::exists(link) && QFile::exists(target) && QFile::exists(other) && QFile::exists(second))
        << "a refused file was deleted";
}

// ---- one portal call per capture run ----

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps colours exactly, so the tests can compare captured pixels with the painted ones.
    image.save(&buffer, "PNG");
    return bytes;
}

PortalAnswer picture(const QByteArray& png) {
    PortalAnswer a;
    a.kind = PortalAnswer::Kind::Picture;
    a.png = png;
    return a;
}

TEST(PortalScreenSource, DisplaysCapturedTogetherShareOneCall) {
    std::atomic<int> calls{0};
    PortalSourceParts parts;
    parts.displays = [] {
        return std::vector<PortalDisplay>{{{0, 0, 20, 20}, {0, 0, 20, 20}}, {{20, 0, 20, 20}, {20, 0, 40, 20}}};
    };
    const QByteArray png = pngOf(filled(40, 20, [](int x, int) { return qRgb(x < 20 ? 50 : 150, 0, 0); }));
    parts.storedAnswer = [] { return StoredAnswer::Yes; };
    parts.screenshot = [&](const QString&, const PortalWait&) {
        ++calls;
        // Keeps the first call open long enough for the other thread's capture to arrive while it
        // is still running. Without the pause the two might not overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the desktop at work
        return picture(png);
    };
    std::unique_ptr<ScreenSource> source = makePortalScreenSource(parts);
    CaptureResult left, right;
    // Each thread writes a result of its own, and both are joined before the results are read.
    std::thread a([&] { left = source->captureRect({0, 0, 20, 20}); });
    std::thread b([&] { right = source->captureRect({20, 0, 40, 20}); });
    a.join();
    b.join();
    ASSERT_TRUE(left.ok() && right.ok()) << left.error << right.error;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pixelAt(left.image, 5, 5)[0], 50);
    // (5, 5) of the right capture is column 25 of the shared picture, where red is 150: one call,
    // but each capture gets its own display.
    EXPECT_EQ(pixelAt(right.image, 5, 5)[0], 150);
    // A capture a while later is a run of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(source->captureRect({0, 0, 20, 20}).ok());
    EXPECT_EQ(calls, 2);
}

// A portal call that answers `answer`, counting the kept answer's lookups; the wait it was
// given is kept for the test to read.
struct FakePortal {
    // The callbacks from parts() point back into this object, so it must outlive the source made
    // from them.
    PortalAnswer answer;
    // What the first lookup finds, and what each later one finds. The count starts at 0 with each
    // new fake, so a test that needs the first answer again needs a new fake.
    StoredAnswer before = StoredAnswer::None, after = StoredAnswer::None;
    std::atomic<int> lookups{0};
    PortalWait given;
    bool notified = false;

    PortalSourceParts parts() {
        PortalSourceParts p;
        p.displays = [] { return std::vector<PortalDisplay>{{{0, 0, 20, 20}, {0, 0, 20, 20}}}; };
        p.storedAnswer = [this] { return lookups++ == 0 ? before : after; };
        p.screenshot = [this](const QString&, const PortalWait& wait) {
            given = wait;
            // The notice is called only where the source allows a question and has passed a
            // callback; an empty std::function would throw when called.
            if (wait.mayAsk && wait.asked) {
                wait.asked();  // the desktop asks: the source passes the notice through
                notified = true;
            }
            return answer;
        };
        return p;
    }
};

PortalAnswer ending(PortalAnswer::Kind kind, bool asked = false, int waitedMs = 0) {
    PortalAnswer a;
    a.kind = kind;
    a.asked = asked;
    a.waitedMs = waitedMs;
    return a;
}

TEST(PortalScreenSource, EachEndingWithoutAPictureIsTheCapturesErrorAndNoPicture) {
    struct Case {
        const char* what;
        PortalAnswer answer;
        StoredAnswer after;  // what the desktop keeps once it has answered
        const char* says;
    };
    // For a refusal, the answer kept afterwards chooses the text: No says that the desktop
    // remembered it, Unknown points to the privacy settings. For an unanswered call it is whether
    // the desktop asked: 30000 ms with a question is reported as 30 s without the user's reply,
    // 5000 ms without one as 5 s of silence from the desktop.
    const Case cases[] = {
        {"refused, the refusal kept", ending(PortalAnswer::Kind::Refused), StoredAnswer::No,
         "рабочий стол запретил программам снимки экрана и запомнил этот ответ"},
        {"refused by the desktop's own rule", ending(PortalAnswer::Kind::Refused), StoredAnswer::Unknown,
         "рабочий стол отказал в снимке экрана; разрешите программе снимки экрана в настройках конфиденциальности"},
        {"the question closed", ending(PortalAnswer::Kind::Cancelled), StoredAnswer::None,
         "снимок экрана отменён в окне рабочего стола"},
        {"the question unanswered", ending(PortalAnswer::Kind::Unanswered, true, 30000), StoredAnswer::None,
         "рабочий стол спросил, можно ли программе делать снимки экрана, но ответа не было 30 с; сделайте снимок "
         "снова и ответьте «Разрешить»"},
        {"the desktop silent", ending(PortalAnswer::Kind::Unanswered, false, 5000), StoredAnswer::Yes,
         "рабочий стол не ответил на запрос снимка экрана за 5 с"},
    };
    for (const Case& c : cases) {
        FakePortal portal;
        portal.answer = c.answer;
        portal.after = c.after;
        const CaptureResult r = makePortalScreenSource(portal.parts())->captureRect({0, 0, 20, 20});
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
        EXPECT_TRUE(r.image.pixels.empty()) << c.what;
    }
    FakePortal broken;
    // The kind is left at its default, which the source reports as a failed call with the detail
    // after a fixed beginning.
    broken.answer.detail = QStringLiteral("no session bus");
    EXPECT_EQ(makePortalScreenSource(broken.parts())->captureRect({0, 0, 20, 20}).error,
              "screenshot portal: no session bus");
}

TEST(PortalScreenSource, WaitsForTheUserOnlyWhereTheDesktopKeepsNoAnswer) {
    struct Case {
        StoredAnswer stored;
        bool mayAsk;
    };
    // With Yes or No kept, the desktop has no reason to ask, so the source must not grant time for
    // a question. Unknown is treated like None, since a question may still come.
    for (const Case c : {Case{StoredAnswer::None, true}, Case{StoredAnswer::Unknown, true},
                         Case{StoredAnswer::Yes, false}, Case{StoredAnswer::No, false}}) {
        FakePortal portal;
        portal.before = c.stored;
        portal.answer = ending(PortalAnswer::Kind::Refused);
        std::unique_ptr<ScreenSource> source = makePortalScreenSource(portal.parts());
        std::atomic<int> asked{0};
        // Set before the capture, as the notice is called while the capture runs.
        source->permission()->setAskedNotice([&] { ++asked; });
        (void)source->captureRect({0, 0, 20, 20});
        EXPECT_EQ(portal.given.mayAsk, c.mayAsk) << int(c.stored);
        // A person answers far slower than a desktop: the question's wait is the longer one.
        EXPECT_GT(portal.given.questionMs, 4 * portal.given.answerMs);
        EXPECT_EQ(asked.load(), c.mayAsk ? 1 : 0) << "the notice reaches whoever set it";
    }
}

TEST(PortalScreenSource, ACaptureRightAfterARefusalAsksAgain) {
    // The user takes a refusal back and captures at once: the next call must reach the
    // desktop, not repeat the refusal.
    std::atomic<int> calls{0};
    PortalSourceParts parts;
    parts.displays = [] { return std::vector<PortalDisplay>{{{0, 0, 20, 20}, {0, 0, 20, 20}}}; };
    parts.storedAnswer = [] { return StoredAnswer::None; };
    const QByteArray png = pngOf(filled(20, 20, [](int, int) { return qRgb(9, 9, 9); }));
    parts.screenshot = [&](const QString&, const PortalWait&) {
        // calls++ gives the count before this call: 0 brings the refusal, 1 the picture.
        return calls++ == 0 ? ending(PortalAnswer::Kind::Refused) : picture(png);
    };
    std::unique_ptr<ScreenSource> source = makePortalScreenSource(parts);
    EXPECT_FALSE(source->captureRect({0, 0, 20, 20}).ok());
    // There is no pause here, unlike the 400 ms in the shared-call test. A picture may be shared
    // between captures close together, a refusal may not.
    const CaptureResult again = source->captureRect({0, 0, 20, 20});
    EXPECT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(calls, 2);
}

TEST(PortalScreenSource, ThePermissionIsTheDesktopsKeptAnswer) {
    FakePortal portal;
    portal.before = StoredAnswer::No;
    int forgotten = 0;
    PortalSourceParts parts = portal.parts();
    parts.forgetAnswer = [&]() -> Status {
        ++forgotten;
        return {};
    };
    std::unique_ptr<ScreenSource> source = makePortalScreenSource(parts);
    ASSERT_NE(source->permission(), nullptr);
    // The fake says No to its first lookup and None after that. Reading No here therefore also
    // shows that making the source did not look the answer up already.
    EXPECT_EQ(source->permission()->storedAnswer(), StoredAnswer::No);
    EXPECT_TRUE(source->permission()->forgetAnswer().ok());
    EXPECT_EQ(forgotten, 1);
}

// ---- the desktop's kept answer ----

TEST(PermissionStore, TheAnswerOfUnsandboxedProgramsIsTheEntryOfTheEmptyAppId) {
    struct Case {
        const char* what;
        QMap<QString, QStringList> permissions;
        StoredAnswer expected;
    };
    // The map goes from app id to that program's answers. Entries under another id are passed
    // over, an empty list counts as nothing kept, and "no" wins over a "yes" beside it.
    const Case cases[] = {
        {"nothing kept", {}, StoredAnswer::None},
        {"allowed", {{QString(), {QStringLiteral("yes")}}}, StoredAnswer::Yes},
        {"refused", {{QString(), {QStringLiteral("no")}}}, StoredAnswer::No},
        {"a refusal beside an allowance", {{QString(), {QStringLiteral("yes"), QStringLiteral("no")}}}, StoredAnswer::No},
        {"only a sandboxed program's answer", {{QStringLiteral("org.example.App"), {QStringLiteral("yes")}}},
         StoredAnswer::None},
        {"an empty list", {{QString(), {}}}, StoredAnswer::None},
    };
    for (const Case& c : cases) EXPECT_EQ(screenshotAnswerIn(c.permissions), c.expected) << c.what;
}

}  // namespace
}  // namespace quorvane::platform
