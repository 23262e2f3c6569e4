// The history folder's pieces: names, listing order, the write probe, new files claiming
// free names.
#include "history/history_fixtures.h"
#include "history/history_folder.h"
#include "platform/pending_file.h"
#include "output/fakes.h"
#include "platform/folder_probe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string_view>

using namespace quorvane;
using namespace quorvane::history;
using quorvane::platform::PendingFile;
using namespace quorvane::testing;

namespace {

// Prefix and suffix are matched with case. A slash, a backslash or a NUL in the name refuses it
// even when both ends fit.
TEST(HistoryNames, OnlyBareShotPngNamesCount) {
    using namespace std::string_view_literals;
    // The view keeps each name's length. The row with the NUL needs the sv suffix, since a view
    // made from a plain literal would end at that NUL.
    const struct {
        std::string_view name;
        bool counts;
    } cases[] = {
        {"shot_2026-01-05_14-03-09.png", true},
        {"shot_2026-01-05_14-03-09_12.png", true},
        {"shot_.png", true},  // prefix and suffix are all the test asks for
        {"shot_x.PNG", false},
        {"Shot_x.png", false},
        {"x.png", false},
        {"shot_x.png.txt", false},
        {"shot_a/b.png", false},
        {"shot_a\\b.png", false},
        {"shot_/../../etc/x.png", false},
        // The system reads a name only up to a NUL: this one would name the file "shot_a".
        {"shot_a\0.png"sv, false},
        {"", false},
    };
    // The length is passed along because fromUtf8 on a bare pointer stops at a NUL. That row would
    // then be tested as "shot_a" and be refused for its missing suffix, proving nothing about the
    // NUL.
    for (const auto& c : cases)
        EXPECT_EQ(isHistoryFileName(QString::fromUtf8(c.name.data(), qsizetype(c.name.size()))), c.counts) << c.name;
}

TEST(HistoryNames, CarryTheLocalTimeOfAddition) {
    EXPECT_EQ(shotStem(QDateTime(QDate(2026, 1, 5), QTime(14, 3, 9))), QStringLiteral("shot_2026-01-05_14-03-09"));
    // The year is padded to four digits. Without fixed widths, the byte order of the names would
    // stop following time.
    EXPECT_EQ(shotStem(QDateTime(QDate(987, 12, 31), QTime(0, 0, 0))), QStringLiteral("shot_0987-12-31_00-00-00"));
}

TEST(HistoryListing, IsNewestFirstInByteOrderAndFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"shot_2026-01-05_14-03-09.png", "shot_2026-01-05_14-03-09_1.png",
                             "shot_2026-01-05_14-03-09_9.png", "shot_2026-01-05_14-03-09_10.png",
                             "shot_2025-12-31_23-59-59.png", "shot_2026-01-05_14-03-10.png", "notes.txt", "shot_x.PNG"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    // This folder's name passes the name test, so a check of the entry's type is what has to keep
    // it out of the list.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shot_folder.png")));

    Result<QStringList> names = listHistoryFiles(dir.path());
    ASSERT_TRUE(names.ok()) << names.error().text().toStdString();
    // Bytes decide, not counters: "_9" sorts above "_10", and "_10" above "_1.png" because '0' is
    // greater than '.'. The plain name comes last of its second, since '_' is greater than '.'.
    EXPECT_EQ(*names, (QStringList{"shot_2026-01-05_14-03-10.png", "shot_2026-01-05_14-03-09_9.png",
                                   "shot_2026-01-05_14-03-09_10.png", "shot_2026-01-05_14-03-09_1.png",
                                   "shot_2026-01-05_14-03-09.png", "shot_2025-12-31_23-59-59.png"}));

    // A folder that does not exist is an error with the system's text, which callers can tell from
    // an empty list.
    Result<QStringList> missing = listHistoryFiles(dir.filePath(QStringLiteral("gone")));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), QStringLiteral("No such file or directory"));
}

TEST(WriteProbe, TellsWritableFoldersAndLeavesNothingBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(platform::dirWritable(dir.path()));
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty()) << "the probe file is deleted";

    // A probe file left by a crash is reused, not truncated away as an error.
    writeFile(dir.filePath(QStringLiteral(".qvr_write_test")), "left over");
    EXPECT_TRUE(platform::dirWritable(dir.path()));

    // A plain file, a missing path and an empty path all give a plain false, so a caller can go
    // straight on to another folder.
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(platform::dirWritable(dir.filePath(QStringLiteral("file"))));
    EXPECT_FALSE(platform::dirWritable(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(platform::dirWritable(QString()));
}

TEST(FolderPath, MakesMissingParentsAndReportsWhatBlocksIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // None of the three levels exists yet, so one call has to make them all.
    const QString deep = dir.filePath(QStringLiteral("a/b/thumbs"));
    ASSERT_TRUE(platform::makeFolderPath(deep).ok());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(deep).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(platform::makeFolderPath(deep).ok()) << "an existing folder is fine";

    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    // A file stands where a parent folder is needed, and the system's own reason comes through
    // unchanged.
    const Status blocked = platform::makeFolderPath(dir.filePath(QStringLiteral("plain/thumbs")));
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().text(), QStringLiteral("Not a directory"));
}

TEST(PendingFiles, TakeTheFirstFreeNameAndNeverReplace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stem = dir.filePath(QStringLiteral("shot_t"));
    // Counter 1 is taken beforehand, which leaves a gap that the search has to step over.
    writeFile(stem + QStringLiteral("_1.png"), "older");
    QStringList placed;
    for (const char* bytes : {"a", "b", "c"}) {
        Result<PendingFile> file = PendingFile::write(dir.path(), bytes, true);
        ASSERT_TRUE(file.ok()) << file.error().text().toStdString();
        // The bytes are already on disk in the folder under another name, and this step claims the
        // final one. Round two finds shot_t.png and shot_t_1.png taken and ends at shot_t_2.png.
        Result<QString> path = file.value().placeUnder(QStringLiteral("shot_t"), QStringLiteral(".png"));
        ASSERT_TRUE(path.ok()) << path.error().text().toStdString();
        EXPECT_EQ(readFile(*path), QByteArray(bytes));
        placed.append(QFileInfo(*path).fileName());
    }
    EXPECT_EQ(placed, (QStringList{"shot_t.png", "shot_t_2.png", "shot_t_3.png"}));
    EXPECT_EQ(readFile(stem + QStringLiteral("_1.png")), "older");
    // Four entries are the three placed files and the older one.
    EXPECT_EQ(entriesOf(dir.path()).size(), 4) << "no pending file stays";
}

TEST(PendingFiles, GiveUpAfterTheLastCounterAndLeaveNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("s.png")), "");
    // With the plain name taken above, this fills each counter up to and including kMaxCounter, so
    // no candidate is left.
    for (int i = 1; i <= PendingFile::kMaxCounter; ++i) writeFile(dir.filePath(QStringLiteral("s_%1.png").arg(i)), "");
    {
        // The inner block ends this object's life before the folder is counted, so the count below
        // also covers what its destruction cleans up.
        Result<PendingFile> file = PendingFile::write(dir.path(), "new", true);
        ASSERT_TRUE(file.ok());
        Result<QString> path = file.value().placeUnder(QStringLiteral("s"), QStringLiteral(".png"));
        ASSERT_FALSE(path.ok());
        EXPECT_TRUE(path.error().text().startsWith(QStringLiteral("no free name"))) << path.error().text().toStdString();
    }
    // The plain name and kMaxCounter numbered files make kMaxCounter + 1.
    EXPECT_EQ(entriesOf(dir.path()).size(), PendingFile::kMaxCounter + 1) << "the pending file is removed";
}

TEST(PendingFiles, AFailedWriteLeavesNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The payload is five times the limit, so write itself fails. No PendingFile comes back to
        // the caller, and write has to remove its own partial file.
        FileSizeLimit limit(1000);
        Result<PendingFile> file = PendingFile::write(dir.path(), QByteArray(5000, 'x'), true);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error().text(), QStringLiteral("File too large"));
    }
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

}  // namespace
