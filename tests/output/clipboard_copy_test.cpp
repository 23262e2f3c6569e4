/*
 * Exercises copying a picture to the clipboard as both image data and a file, against a scripted
 * clipboard and a real temporary folder. A copy decodes the base64 text, writes the file, offers
 * all formats in one entry and then checks that the clipboard is still owned. The tests follow
 * that order, looking at what is on disk and what was offered after a success or a failure at each
 * stage. A last test calls the operations through the application's table.
 */
#include "app/app.h"
#include "app/operations.h"
#include "image/base64.h"
#include "output/clipboard_copy.h"
#include "output/fakes.h"
#include "support/operation_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The private temporary folder is a folder whose name needs encoding in an address.
struct Copying : ::testing::Test {
    QTemporaryDir dir;
    QString folder;
    FakeClipboard clipboard;
    FakePaths paths;
    // Built on the two fakes, which are therefore declared first. SetUp and the tests change them
    // afterwards, so the folder and the clipboard's answers have to be looked up during each copy.
    ClipboardCopy copy{clipboard, paths};
    // The explicit length of 16 is needed because the header contains zero bytes, at which a plain
    // string conversion would stop. With the filler the picture has 5016 bytes.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(5000, '\xab');

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("temp я #1"));
        ASSERT_TRUE(QDir().mkpath(folder));
        paths.temp = folder;
    }
    QString file() const { return folder + QStringLiteral("/Quorvane_clipboard.png"); }
    // The folder's address, written out by hand.
    QByteArray fileUri() const {
        // The letter я is two bytes in UTF-8, D1 8F, and so becomes two escapes; the space becomes
        // %20 and # becomes %23. dir.path() is inserted unescaped, so it must contain no character
        // that needs encoding.
        return "file://" + QFile::encodeName(dir.path()) + "/temp%20%D1%8F%20%231/Quorvane_clipboard.png";
    }
};

TEST_F(Copying, OffersThePictureAndTheFileItWrote) {
    const Status r = copy.CopyClipboardPNGFileAndImage(base64(png));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(readAll(file()), png);

    ASSERT_EQ(clipboard.entries.size(), 1u) << "one entry, all formats at once";
    const platform::ClipboardFormats& formats = clipboard.entries[0];
    ASSERT_EQ(formats.size(), 3u);
    // Formats are compared by position, so their order is part of what is expected. The
    // copied-files text ends without a line break, while the URI list ends its line with CRLF.
    EXPECT_EQ(formats[0], std::pair(QStringLiteral("image/png"), png));
    EXPECT_EQ(formats[1], std::pair(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + fileUri()));
    EXPECT_EQ(formats[2], std::pair(QStringLiteral("text/uri-list"), fileUri() + "\r\n"));
}

TEST_F(Copying, ReplacesTheFileWholeAndNeverWritesThroughALinkPlantedThere) {
    const QString victim = dir.filePath(QStringLiteral("victim"));
    // The contents differ from the picture in both length and bytes, so a write through the link
    // would show.
    writeAll(victim, QByteArray(9000, 'v'));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(file()).constData()), 0);

    ASSERT_TRUE(copy.CopyClipboardPNGFileAndImage(base64(png)).ok());
    EXPECT_EQ(readAll(victim), QByteArray(9000, 'v')) << "the link's target is untouched";
    struct stat st {};
    // lstat does not follow links, so a regular file here means that the link itself is gone.
    ASSERT_EQ(::lstat(QFile::encodeName(file()).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself was replaced by the file";
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readAll(file()), png);

    // A second, shorter copy leaves nothing of the first behind.
    const QByteArray shorter = png.left(20);
    ASSERT_TRUE(copy.CopyClipboardPNGFileAndImage(base64(shorter)).ok());
    EXPECT_EQ(readAll(file()), shorter);
    // Hidden entries are listed too, so a leftover temporary file with a dot name would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Quorvane_clipboard.png")});
}

// A copy whose file cannot be written whole keeps the earlier file and offers nothing.
TEST_F(Copying, AFailedWriteKeepsTheEarlierFileAndLeavesNoPartBehind) {
    ASSERT_TRUE(copy.CopyClipboardPNGFileAndImage(base64(png)).ok());
    Status r;
    {
        // The 65536-byte payload runs into the 4096-byte limit part way through. The inner block
        // lifts the limit before the checks, so that it cannot affect the test's own output; r is
        // declared outside to survive it.
        FileSizeLimit limit(4096);
        r = copy.CopyClipboardPNGFileAndImage(base64(QByteArray(64 * 1024, 'n')));
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("temp png: File too large"));
    EXPECT_EQ(readAll(file()), png);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Quorvane_clipboard.png")});
    EXPECT_EQ(clipboard.entries.size(), 1u) << "only the first copy reached the clipboard";
}

// Each step's failure in step order: a refused payload writes nothing and leaves the clipboard
// alone; a clipboard failure comes after the file is written.
TEST_F(Copying, ReportsEachStepsFailure) {
    struct Case {
        const char* why;
        QString payload;
        std::function<void(Copying&)> arrange;
        QString error;
        bool fileWritten;
        bool offered;
    };
    // Bad characters are reported by position from zero: the space in "iVBOR w0K" is at 5. In the
    // last case put() succeeds and records an entry but owns() then answers false, so the copy
    // fails although the formats were offered.
    const Case cases[] = {
        {"bad text", QStringLiteral("iVBOR w0K"), {}, QStringLiteral("decode png: illegal base64 data at input byte 5"),
         false, false},
        {"non-Latin-1 text", QStringLiteral("iVBOяw0K"), {}, QStringLiteral("decode png: illegal base64 data at input byte 4"),
         false, false},
        {"no bytes", QString(), {}, QStringLiteral("empty clipboard payload"), false, false},
        {"no private folder", base64(png),
         [](Copying& t) { t.paths.temp = Error(QStringLiteral("make private folder failed: x is open to other users")); },
         QStringLiteral("temp png: make private folder failed: x is open to other users"), false, false},
        {"folder gone", base64(png), [](Copying& t) { t.paths.temp = t.dir.filePath(QStringLiteral("gone")); },
         QStringLiteral("temp png: No such file or directory"), false, false},
        {"clipboard refused", base64(png),
         [](Copying& t) { t.clipboard.refuse = Error(QStringLiteral("clipboard failed: the program's window is not available")); },
         QStringLiteral("clipboard failed: the program's window is not available"), true, false},
        {"clipboard taken back", base64(png), [](Copying& t) { t.clipboard.keepsOwnership = false; },
         QStringLiteral("clipboard unavailable"), true, true},
    };
    for (const Case& c : cases) {
        // Every case starts from no file, a willing clipboard and a valid folder. The reset must
        // come before arrange, which then spoils one of these.
        QFile::remove(file());
        clipboard.refuse.reset();
        clipboard.keepsOwnership = true;
        clipboard.entries.clear();
        paths.temp = folder;
        if (c.arrange) c.arrange(*this);
        const Status r = copy.CopyClipboardPNGFileAndImage(c.payload);
        ASSERT_FALSE(r.ok()) << c.why;
        EXPECT_EQ(r.error().text(), c.error) << c.why;
        EXPECT_EQ(QFileInfo::exists(file()), c.fileWritten) << c.why;
        EXPECT_EQ(clipboard.entries.size(), c.offered ? 1u : 0u) << c.why;
    }
}

// Both operations are in the page's table with their argument counts, bound to these units.
TEST(OutputOperations, AreBoundWithTheirArguments) {
    // The App is never started and its desktop provides no private folder, so each operation fails
    // in its own way. The distinct error texts below show which unit each table entry reaches.
    platform::Desktop desktop = platform::nullDesktop();
    App app(desktop);
    const OperationTable table = appOperations(app);
    const auto find = [&](const char* name) { return quorvane::testing::findOperation(table, name); };
    const Operation* save = find("SaveImage");
    const Operation* copy = find("CopyClipboardPNGFileAndImage");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(save->arity, 2);
    EXPECT_EQ(copy->arity, 1);

    auto saved = save->invoke(QJsonArray{QStringLiteral("QQ=="), QStringLiteral("a.png")});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().text(), QStringLiteral("runtime context not initialized"));
    // "QQ==" is valid base64 for one byte, so the copy gets past decoding and the empty-payload
    // check and fails at the folder.
    auto copied = copy->invoke(QJsonArray{QStringLiteral("QQ==")});
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error().text(), QStringLiteral("temp png: no private folder on this desktop"));
}

}  // namespace
