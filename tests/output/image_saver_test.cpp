/*
 * Exercises saving a base64 picture through a dialog, with a fake dialog and shell but real files
 * in a temporary folder. SaveImage does it in one call: it asks for a path, decodes the payload,
 * makes the folders and writes the file. ChooseSaveFile and WriteSaveFile split that in two,
 * joined by a ticket that the saver exchanges for the chosen path. The shell link has to be set
 * before either way of saving gets as far as the dialog. The tests check the returned path or
 * error text and also what is left on disk.
 */
#include "app/fake_shell.h"
#include "image/base64.h"
#include "output/fakes.h"
#include "output/image_saver.h"
#include "shell/shell_link.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// A saver after start-up, with a dialog the test answers and a folder of its own.
struct Saving : ::testing::Test {
    QTemporaryDir dir;
    FakeShell shell;
    ShellLink link;
    FakeSaveDialog dialog;
    // Time stands still unless a test moves this value; the saver reads it through the lambda it
    // is given below.
    ImageSaver::Clock::time_point clock{};
    // Declared after the dialog, the link and the clock, so it is destroyed before the objects it
    // uses.
    ImageSaver saver{dialog, link, [this] { return clock; }};
    // Not a PNG on purpose: the bytes are written as they are, whatever they hold.
    const QByteArray bytes = QByteArray("RIFF\0\0\0\0WEBPVP8 \xff\xfe", 18) + QByteArray(3000, '\x5a');

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The saver already exists here, so it has to look at the link when it is called, not when
        // it is built.
        link.set(&shell);
    }
    QString at(const QString& relative) const { return dir.filePath(relative); }
};

TEST(SaveImageBeforeStartUp, FailsWithoutShowingTheDialog) {
    ShellLink link;
    FakeSaveDialog dialog;
    // A usable answer is ready, so a save that went on to the dialog would get a path instead of
    // this error.
    dialog.answer = QStringLiteral("/tmp/never.png");
    ImageSaver saver(dialog, link);
    const Result<QString> r = saver.SaveImage(QStringLiteral("QQ=="), QStringLiteral("a.png"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("runtime context not initialized"));
    EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(Saving, AsksWithTheProgramsTitleOneFilterAndPngAsTheDefaultSuffix) {
    (void)saver.SaveImage(base64(bytes), QStringLiteral("screenshot_2026-03-03_09-05-07.jpg"));
    (void)saver.SaveImage(base64(bytes), QString());
    // Stops the test here if a dialog is missing, because the entries are indexed below.
    ASSERT_EQ(dialog.shown.size(), 2u);
    const platform::SaveDialogOptions& o = dialog.shown[0];
    EXPECT_EQ(o.title, QStringLiteral("Сохранить скриншот"));
    // The suggested name keeps its .jpg ending; the png default suffix does not rewrite it.
    EXPECT_EQ(o.fileName, QStringLiteral("screenshot_2026-03-03_09-05-07.jpg"));
    EXPECT_EQ(o.filterName, QStringLiteral("Images"));
    EXPECT_EQ(o.filterGlob, QStringLiteral("*.png *.jpg *.jpeg *.webp"));
    EXPECT_EQ(o.defaultExtension, QStringLiteral("png"));
    // An empty suggestion is replaced by a fixed name.
    EXPECT_EQ(dialog.shown[1].fileName, QStringLiteral("screenshot.png"));
}

TEST_F(Saving, WritesTheBytesUnchangedIntoFoldersItMakesAndReturnsThePath) {
    const QString path = at(QStringLiteral("new folder/снимки/shot.png"));
    dialog.answer = path;
    // A closed umask does not make the picture unreadable to others.
    const mode_t umaskBefore = ::umask(027);
    const Result<QString> r = saver.SaveImage(base64(bytes), QStringLiteral("shot.webp"));
    ::umask(umaskBefore);
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(r.value(), path);
    EXPECT_EQ(readAll(path), bytes);
    struct stat st {};
    // encodeName turns the path, which has Cyrillic letters in it, into the bytes that the system
    // call expects.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions. Creating a file with 0666 under
    // umask 027 would give 0640, so 0644 shows that the mode does not depend on the umask.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("new folder/снимки"))).isDir());
}

TEST_F(Saving, ReplacesAnEarlierFileWhole) {
    const QString path = at(QStringLiteral("shot.png"));
    // The new content is 18 + 3000 = 3018 bytes, so overwriting in place without truncating would
    // leave 6982 old bytes at the end.
    writeAll(path, QByteArray(10000, 'o'));  // longer than the new content: no tail may stay
    dialog.answer = path;
    ASSERT_TRUE(saver.SaveImage(base64(bytes), {}).ok());
    EXPECT_EQ(readAll(path), bytes);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("shot.png")});
}

TEST_F(Saving, ACancelledDialogWritesNothingAndIsNoError) {
    dialog.answer = QString();
    const Result<QString> r = saver.SaveImage(QStringLiteral("not base64 at all"), {});
    ASSERT_TRUE(r.ok()) << "cancelling comes before the payload is looked at";
    // An empty path in a successful result is how the caller tells a cancelled dialog from a
    // finished save.
    EXPECT_TRUE(r.value().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Each step's failure, in the order of the steps, with the cause's text after the step's.
TEST_F(Saving, ReportsEachStepsFailureWithItsCause) {
    // A regular file used as a parent folder makes creating "plain file/sub" fail.
    writeAll(at(QStringLiteral("plain file")), "x");
    QDir(dir.path()).mkdir(QStringLiteral("a folder"));
    struct Case {
        Result<QString> chosen;
        QString payload;
        QString error;
    };
    // Each row gets past the steps before the one it breaks. In the second, QUJD fills bytes 0 to
    // 3, so the carriage return at byte 4 is the first one refused: line breaks inside the payload
    // are not skipped.
    const Case cases[] = {
        {Error(QStringLiteral("the program's window is not available")), base64(bytes),
         QStringLiteral("save dialog failed: the program's window is not available")},
        {at(QStringLiteral("sub/bad.png")), QStringLiteral("QUJD\r\nQQ=="),
         QStringLiteral("decode image failed: illegal base64 data at input byte 4")},
        {at(QStringLiteral("plain file/sub/x.png")), base64(bytes),
         QStringLiteral("create directory failed: Not a directory")},
        {at(QStringLiteral("a folder")), base64(bytes), QStringLiteral("write file failed: ")},
    };
    for (const Case& c : cases) {
        dialog.answer = c.chosen;
        const Result<QString> r = saver.SaveImage(c.payload, {});
        ASSERT_FALSE(r.ok()) << c.error.toStdString();
        // Compared as a prefix because the last row leaves the system's own wording open.
        EXPECT_TRUE(r.error().text().startsWith(c.error)) << r.error().text().toStdString();
        ASSERT_NE(r.error().cause(), nullptr) << "the cause stays attached";
    }
    // A refused payload made no folder.
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("sub"))));
}

// A write that fails half way (here: the file size limit) keeps the earlier file as it was.
TEST_F(Saving, AFailedWriteLeavesTheEarlierFileIntact) {
    const QString path = at(QStringLiteral("shot.png"));
    const QByteArray earlier(100, 'o');
    writeAll(path, earlier);
    dialog.answer = path;
    // 65536 bytes against a limit of 4096, so the write starts but cannot finish.
    const QByteArray big(64 * 1024, 'n');

    // Declared outside the block so that the result outlives the limit, whose scope covers just
    // the save.
    Result<QString> r = QString();
    {
        FileSizeLimit limit(4096);
        r = saver.SaveImage(base64(big), {});
    }

    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().text().startsWith(QStringLiteral("write file failed: "))) << r.error().text().toStdString();
    // Had the saver opened the target itself for writing, the 100 old bytes would be gone by the
    // time the limit struck.
    EXPECT_EQ(readAll(path), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("shot.png")})
        << "no half-written file left beside it";
}

}  // namespace

// The dialog first, the bytes later: a ticket stands for the chosen file, once.
TEST_F(Saving, AChosenFileIsWrittenOnceThroughItsTicket) {
    // The folder "later" does not exist yet; the write step has to make it, not the choice.
    const QString path = at(QStringLiteral("later/shot.png"));
    dialog.answer = path;
    const Result<QString> ticket = saver.ChooseSaveFile(QStringLiteral("shot.png"));
    ASSERT_TRUE(ticket.ok()) << ticket.error().text().toStdString();
    ASSERT_EQ(ticket.value().size(), 32) << "an unguessable token, not the path";
    EXPECT_FALSE(ticket.value().contains(QStringLiteral("shot")));
    EXPECT_FALSE(QFileInfo::exists(path)) << "choosing writes nothing";
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].title, QStringLiteral("Сохранить скриншот"));

    const Result<QString> written = saver.WriteSaveFile(ticket.value(), base64(bytes));
    ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
    EXPECT_EQ(written.value(), path);
    EXPECT_EQ(readAll(path), bytes);

    // The second payload differs from the first, so the comparison below would reveal a repeated
    // write.
    const Result<QString> again = saver.WriteSaveFile(ticket.value(), base64(QByteArray("other")));
    ASSERT_FALSE(again.ok()) << "a ticket is used once";
    EXPECT_EQ(readAll(path), bytes);
}

TEST_F(Saving, TicketsThatWereNeverGivenCancelledOrExpiredWriteNothing) {
    dialog.answer = QString();
    const Result<QString> cancelled = saver.ChooseSaveFile({});
    ASSERT_TRUE(cancelled.ok());
    EXPECT_TRUE(cancelled.value().isEmpty()) << "a cancelled dialog gives no ticket";

    dialog.answer = at(QStringLiteral("late.png"));
    const Result<QString> ticket = saver.ChooseSaveFile({});
    ASSERT_TRUE(ticket.ok());
    // Moves the fake clock one second past the ticket's life, with no real waiting.
    clock += ImageSaver::kTicketLife + std::chrono::seconds(1);
    // An expired ticket, a well-formed one that was not issued, and the empty string that a
    // cancelled dialog returns. They are refused with the same text, so the caller cannot tell
    // them apart.
    for (const QString& t : {ticket.value(), QStringLiteral("0123456789abcdef0123456789abcdef"), QString()}) {
        const Result<QString> r = saver.WriteSaveFile(t, base64(bytes));
        ASSERT_FALSE(r.ok()) << t.toStdString();
        EXPECT_TRUE(r.error().text().startsWith(QStringLiteral("no file was chosen for this save")));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(Saving, TheTwoStepsFailLikeTheOneStepSave) {
    ShellLink unset;
    // Shares the fixture's dialog but has a link without a shell, as before start-up.
    ImageSaver early(dialog, unset);
    const Result<QString> before = early.ChooseSaveFile({});
    ASSERT_FALSE(before.ok());
    EXPECT_EQ(before.error().text(), QStringLiteral("runtime context not initialized"));

    dialog.answer = Error(QStringLiteral("the program's window is not available"));
    const Result<QString> refused = saver.ChooseSaveFile({});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), QStringLiteral("save dialog failed: the program's window is not available"));

    dialog.answer = at(QStringLiteral("x.png"));
    const Result<QString> ticket = saver.ChooseSaveFile({});
    ASSERT_TRUE(ticket.ok());
    // The choice succeeds because it does not see the payload; a bad one comes to light in the
    // write step.
    const Result<QString> bad = saver.WriteSaveFile(ticket.value(), QStringLiteral("QUJD\r\nQQ=="));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().text().startsWith(QStringLiteral("decode image failed: "))) << bad.error().text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("x.png"))));
}
