// The command-line screenshot on a fake screen: which rectangle is taken, the PNG's pixels,
// the refusals, and how the file or standard output is written.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "capture/fakes.h"
#include "capture/screenshot_command.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Two small displays side by side, the second lower than the first (its top at 8) and
// shorter: the virtual screen is their bounding rectangle, 0,0 to 60,38.
const std::vector<ScreenRect> kSideBySide{{0, 0, 32, 24}, {32, 8, 60, 38}};

// Exact comparison: every pixel of `png` against the fake's pattern at the virtual-screen
// point it shows (the rectangle's origin plus its position).
void expectFakePixels(const std::vector<std::uint8_t>& png, const ScreenRect& rect) {
    const QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    // A failed ASSERT_ leaves this helper alone: the failure is recorded, but the calling test
    // runs on. It also needs the helper to return void. Empty input gives a null image and ends
    // here.
    ASSERT_FALSE(image.isNull()) << "not a PNG Qt can read";
    // Checked before the loop, because QImage::pixel is only meaningful for positions inside the
    // image.
    ASSERT_EQ(image.size(), QSize(rect.width(), rect.height()));
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            // Right and bottom are exclusive. For {32, 8, 60, 38} the image is 28 × 30: its pixel
            // 0,0 must equal fakePixel(32, 8) and its last, 27,29, fakePixel(59, 37).
            const auto p = fakePixel(rect.left + x, rect.top + y);
            // qRgb sets alpha to 255, so a pixel with the right colour that is not opaque fails as
            // well.
            ASSERT_EQ(image.pixel(x, y), qRgb(p[0], p[1], p[2])) << "at " << x << "," << y;
        }
}

// What a stdio stream received, read back from the start.
std::string contents(std::FILE* f) {
    // Serves two kinds of stream: temporary files just written, which need the flush and the
    // rewind, and the read end of a pipe, where rewind has no effect and reading takes the bytes
    // as they come.
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    // Appending by count rather than as a C string keeps zero bytes, which a PNG contains. fread
    // returns 0 at the end or on an error, and either ends the loop.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

// A file that cannot be opened reads as empty. The callers expect non-empty contents, so a missing
// file still fails their checks.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden shows leftovers whose names start with a dot, and System shows entries such as pipes,
// which a plain listing drops. The result comes in QDir's default order, by name, which the tests
// with two entries rely on.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// EXPECT_ and an empty vector on failure, since ASSERT_ cannot be used in a function that returns
// a value.
std::vector<std::uint8_t> smallPng() {
    FakeScreen screen({{0, 0, 16, 9}});
    Result<std::vector<std::uint8_t>> png = screenshotPng(screen, std::nullopt);
    EXPECT_TRUE(png.ok());
    return png.ok() ? png.value() : std::vector<std::uint8_t>{};
}

}  // namespace

// ---- which rectangle is taken, and its pixels ----

struct RectCase {
    // Used twice: printed by PrintTo when a case fails, and turned into the test's name suffix. It
    // must stay distinct from the others after that conversion, because gtest refuses duplicate
    // names.
    const char* name;
    std::vector<ScreenRect> displays;
    // An index into `displays`; nullopt asks for the bounding rectangle of them all.
    std::optional<int> display;
    // In virtual-screen coordinates, so left and top may be negative.
    ScreenRect taken;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// RectCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class ScreenshotRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(ScreenshotRect, TakesTheRectangleAndEncodesExactlyItsPixels) {
    const RectCase& c = GetParam();
    FakeScreen screen(c.displays);
    Result<std::vector<std::uint8_t>> png = screenshotPng(screen, c.display);
    ASSERT_TRUE(png.ok()) << png.error().text().toStdString();
    // Comparing the whole list checks the number of captures as well as the place: two displays
    // grabbed one by one and joined afterwards would fail here even if the pixels were right.
    ASSERT_EQ(screen.captured, std::vector<ScreenRect>{c.taken}) << "one capture, of exactly this rectangle";
    expectFakePixels(png.value(), c.taken);
}

// The bounding rectangle can cover points on no display, such as 40,2 above the second display of
// kSideBySide; the fake's pattern is expected there too. In the last case the union is 44 × 26,
// and image pixel 0,0 shows the virtual-screen point -24,-6.
INSTANTIATE_TEST_SUITE_P(
    Displays, ScreenshotRect,
    ::testing::Values(RectCase{"one display, none asked", {{0, 0, 40, 30}}, std::nullopt, {0, 0, 40, 30}},
                      RectCase{"one display, display 0", {{0, 0, 40, 30}}, 0, {0, 0, 40, 30}},
                      RectCase{"side by side, every display", kSideBySide, std::nullopt, {0, 0, 60, 38}},
                      RectCase{"side by side, display 0", kSideBySide, 0, {0, 0, 32, 24}},
                      RectCase{"side by side, display 1", kSideBySide, 1, {32, 8, 60, 38}},
                      // A display left of and above the first: the bounding rectangle starts there.
                      RectCase{"one left and above", {{0, 0, 20, 20}, {-24, -6, 0, 10}}, std::nullopt,
                               {-24, -6, 20, 20}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores: "one display, none asked"
        // becomes "one_display__none_asked".
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can have.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- refusals ----

struct RefusalCase {
    std::vector<ScreenRect> displays;
    std::optional<int> display;
    std::string failWith;  // the fake's capture failure, if any
    // Without the "Error: " prefix and the newline, which the command adds and screenshotPng does
    // not.
    QString error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.error.toStdString(); }

class ScreenshotRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ScreenshotRefusal, SaysWhyAndWritesNothing) {
    const RefusalCase& c = GetParam();
    FakeScreen screen(c.displays);
    screen.failWith = c.failWith;
    Result<std::vector<std::uint8_t>> png = screenshotPng(screen, c.display);
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.error().text(), c.error);
    // A capture failure can only come back if the capture was attempted, so the list of captures
    // is checked just for the cases refused before that point.
    if (c.failWith.empty()) {
        EXPECT_TRUE(screen.captured.empty()) << "nothing captured for a bad index";
    }

    // The whole command: status 1, one line on the error stream, nothing on standard output.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.png"));
    // Temporary files stand in for the two standard streams, so what the command prints can be
    // read back; they vanish when closed.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The same fake is used again with failWith still set, so the command has to report the very
    // reason that screenshotPng gave.
    EXPECT_EQ(runScreenshotCommand({target, c.display}, screen, out, err), 1);
    EXPECT_EQ(contents(err), "Error: " + c.error.toStdString() + "\n");
    EXPECT_EQ(contents(out), "");
    // Neither the target nor a partly written file beside it may appear.
    EXPECT_EQ(entries(dir.path()), QStringList());
    std::fclose(out);
    std::fclose(err);
}

// The indexes sit on both edges of the valid range: with two displays 2 is the first one too many
// and -1 the last one too few. One display has its own wording, without a range. With no displays
// the answer is the same whether or not an index was given, so the empty list has to be noticed
// before the index is judged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotRefusal,
    ::testing::Values(
        RefusalCase{{{0, 0, 40, 30}}, 1, {}, QStringLiteral("no display 1: there is 1 display (0)")},
        RefusalCase{kSideBySide, 5, {}, QStringLiteral("no display 5: there are 2 displays (0..1)")},
        RefusalCase{kSideBySide, 2, {}, QStringLiteral("no display 2: there are 2 displays (0..1)")},
        RefusalCase{kSideBySide, -1, {}, QStringLiteral("no display -1: there are 2 displays (0..1)")},
        RefusalCase{{}, std::nullopt, {}, QStringLiteral("no displays found")},
        RefusalCase{{}, 0, {}, QStringLiteral("no displays found")},
        RefusalCase{kSideBySide, std::nullopt, "GetImage refused: BadMatch",
                    QStringLiteral("capture failed: GetImage refused: BadMatch")},
        RefusalCase{kSideBySide, 1, "connect to the X display failed",
                    QStringLiteral("capture failed: connect to the X display failed")}));

// ---- the whole command ----

TEST(ScreenshotCommand, StandardOutputGetsExactlyThePngAndTheErrorStreamNothing) {
    FakeScreen screen(kSideBySide);
    // Encoded beforehand from the same fake, as the reference. The comparison below therefore
    // depends on equal pixels encoding to equal bytes.
    Result<std::vector<std::uint8_t>> expected = screenshotPng(screen, 1);
    ASSERT_TRUE(expected.ok());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(runScreenshotCommand({QStringLiteral("-"), 1}, screen, out, err), 0);
    const std::string bytes = contents(out);
    // Byte for byte, so a trailing newline or a message mixed into the picture would show.
    EXPECT_EQ(bytes, std::string(expected.value().begin(), expected.value().end()));
    expectFakePixels(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), kSideBySide[1]);
    EXPECT_EQ(contents(err), "");
    std::fclose(out);
    std::fclose(err);
}

TEST(ScreenshotCommand, FileGetsThePngReplacingWhatWasThere) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.png"));
    {
        // The inner scope closes the file, which puts its bytes on the disk before the command
        // runs.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));  // longer than the PNG: no tail may remain
    }
    FakeScreen screen(kSideBySide);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(runScreenshotCommand({target, std::nullopt}, screen, out, err), 0);
    EXPECT_EQ(contents(err), "");
    EXPECT_EQ(contents(out), "");
    const QByteArray written = readFile(target);
    expectFakePixels(std::vector<std::uint8_t>(written.begin(), written.end()), {0, 0, 60, 38});
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("shot.png")}) << "no pending file left beside it";
    std::fclose(out);
    std::fclose(err);
}

TEST(ScreenshotCommand, WithoutAnyDisplayReachableFailsWithOneLine) {
    // The unit tests run without DISPLAY: the real screen cannot be reached.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.png"));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // This overload takes no screen, so the command has to find the real one itself.
    EXPECT_EQ(runScreenshotCommand({target, std::nullopt}, out, err), 1);
    const std::string said = contents(err);
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(said.rfind("Error: no display", 0), 0u) << said;
    // The first newline must be the last character. An empty string would satisfy this too, as
    // npos equals 0 - 1 in size_t; the prefix check above rules that out.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "exactly one line: " << said;
    EXPECT_EQ(contents(out), "");
    EXPECT_EQ(entries(dir.path()), QStringList());
    std::fclose(out);
    std::fclose(err);
}

// ---- where the bytes go ----

TEST(WriteScreenshot, RefusalsCarryTheSystemsReasonAndLeaveNothing) {
    const std::vector<std::uint8_t> png = smallPng();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    {
        QFile file(dir.filePath(QStringLiteral("file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // Three ways a path can be unusable: its folder does not exist, a component of it is a regular
    // file, or it names a folder itself. The reasons are the system's texts for ENOENT, ENOTDIR
    // and EISDIR.
    struct Case {
        QString output;
        QString reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing/shot.png")), QStringLiteral("No such file or directory")},
        {dir.filePath(QStringLiteral("file/shot.png")), QStringLiteral("Not a directory")},
        {dir.filePath(QStringLiteral("folder")), QStringLiteral("Is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        const Status written = writeScreenshot(png, c.output, stdout);
        ASSERT_FALSE(written.ok());
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a placeholder.
        EXPECT_EQ(written.error().text(), QStringLiteral("write %1 failed: %2").arg(c.output, c.reason));
        // text() is the whole sentence, while root() gives the system's reason without the step
        // that failed.
        EXPECT_EQ(written.error().root().text(), c.reason);
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("file"), QStringLiteral("folder")}));
    EXPECT_EQ(entries(dir.filePath(QStringLiteral("folder"))), QStringList());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("file"))), QByteArray("keep"));
}

TEST(WriteScreenshot, FailingHalfwayKeepsTheOldFileAndLeavesNoPart) {
    // The system refuses the write past 64 bytes (the file size limit, its signal ignored):
    // the new file fails after its first bytes are on the disk.
    const std::vector<std::uint8_t> png = smallPng();
    // A PNG within the limit would be written whole, and the test would prove nothing.
    ASSERT_GT(png.size(), 64u);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.png"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    // The size limit and the ignored signal hold for a whole process, so they are confined to a
    // child. Its gtest failures would not reach the parent; the exit status carries the result
    // instead.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. Ignored, it lets the write return EFBIG, whose
        // text is "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        const Status written = writeScreenshot(png, target, stdout);
        // _exit skips destructors and the flushing of stdio. The child's copy of `dir` must not
        // delete the folder the parent is about to inspect, and output buffered before the fork
        // must not appear twice.
        if (written.ok()) _exit(0);
        _exit(written.error().text() == QStringLiteral("write %1 failed: File too large").arg(target) ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: the write succeeded; 2: another error; 3: no limit";
    // The old contents survive only if the target is neither truncated nor replaced before the new
    // bytes are complete.
    EXPECT_EQ(readFile(target), QByteArray("old picture"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("shot.png")});
}

TEST(WriteScreenshot, ALinkIsFollowedAndStaysALink) {
    const std::vector<std::uint8_t> png = smallPng();
    QTemporaryDir dir;
    // The real file lives in a folder of its own, so a leftover beside it can be told from one
    // beside the link.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString real = dir.filePath(QStringLiteral("real/shot.png"));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    {
        QFile old(real);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(writeScreenshot(png, link, stdout).ok());
    // Renaming a new file onto the link's own path would put a regular file here and leave the
    // real one old.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    EXPECT_EQ(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("shot.png")});
}

TEST(WriteScreenshot, APipeIsWrittenToAndStaysAPipe) {
    // What is not a regular file has no file to replace (think /dev/null, /dev/stdout):
    // the bytes go into it, and the entry stays what it was.
    const std::vector<std::uint8_t> png = smallPng();
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::string received;
    // Opening a pipe blocks until its other end is opened too, so reader and writer need separate
    // threads.
    std::thread reader([&] {
        std::FILE* f = std::fopen(QFile::encodeName(fifo).constData(), "rb");
        if (!f) return;
        received = contents(f);
        std::fclose(f);
    });
    const Status written = writeScreenshot(png, fifo, stdout);
    // Should the write never have opened the pipe, a writer of our own lets the reader end.
    if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    // Joined before any ASSERT_ can return, since destroying a running std::thread ends the
    // program; the join also makes `received` ready to read. The non-blocking open above fails at
    // once with ENXIO if the reader has already gone, instead of waiting for one.
    reader.join();
    ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
    EXPECT_EQ(received, std::string(png.begin(), png.end()));
    struct stat st {};
    // lstat examines the entry itself, so a link put in the pipe's place would not pass for it.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("pipe")});
}

TEST(WriteScreenshot, AFailingStandardOutputIsReported) {
    // A stream opened for reading only: every write to it fails.
    const std::vector<std::uint8_t> png = smallPng();
    std::FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    const Status written = writeScreenshot(png, QStringLiteral("-"), readOnly);
    // Closed before the assertions, so a failing one does not leak the stream.
    std::fclose(readOnly);
    ASSERT_FALSE(written.ok());
    // For "-" the message names the stream in words instead of quoting the path.
    EXPECT_EQ(written.error().text(), QStringLiteral("write standard output failed: Bad file descriptor"));
}
