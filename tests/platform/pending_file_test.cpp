// What interrupted writes left behind: the next write into the folder removes the program's
// own stale pending files, and nothing else.
#include "platform/pending_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using quorvane::platform::PendingFile;

namespace {

enum class Kind { File, Link, Folder };

struct Planted {
    const char* name;
    Kind kind;
    int ageSeconds;
    bool removed;
};

// Left behind by an interrupted write, or someone else's, beside the user's files.
const Planted kPlanted[] = {
    {".pending-0123456789abcdef.part", Kind::File, 120, true},
    {".pending-ffffffffffffffff.part", Kind::File, PendingFile::kStaleSeconds + 5, true},
    // Younger than a minute: a write that may still be going on.
    {".pending-fedcba9876543210.part", Kind::File, 10, false},
    // Ahead of the clock.
    {".pending-1234567812345678.part", Kind::File, -3600, false},
    // Other names, however alike.
    {".pending-0123456789ABCDEF.part", Kind::File, 120, false},
    {".pending-0123456789abcdef.part.bak", Kind::File, 120, false},
    {"x.pending-0123456789abcdef.part", Kind::File, 120, false},
    {".pending-0123456789abcde.part", Kind::File, 120, false},
    {".pending-0123456789abcdef0.part", Kind::File, 120, false},
    {"pending-0123456789abcdef.part", Kind::File, 120, false},
    {".pending-0123456789abcdef.PART", Kind::File, 120, false},
    {"shot.png", Kind::File, 120, false},
    // Not a file the program wrote.
    {".pending-1111111111111111.part", Kind::Link, 120, false},
    {".pending-2222222222222222.part", Kind::Folder, 120, false},
};

void setAge(const QString& path, int ageSeconds) {
    const std::time_t at = std::time(nullptr) - ageSeconds;
    const struct timespec times[2] = {{at, 0}, {at, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

void plant(const QDir& dir, const Planted& p) {
    const QString path = dir.filePath(QString::fromLatin1(p.name));
    switch (p.kind) {
    case Kind::File: {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left behind");
        break;
    }
    case Kind::Link:
        // A stale link's target is old too: neither may go.
        ASSERT_EQ(::symlink("shot.png", QFile::encodeName(path).constData()), 0);
        break;
    case Kind::Folder:
        ASSERT_TRUE(dir.mkdir(QString::fromLatin1(p.name)));
        break;
    }
    setAge(path, p.ageSeconds);
}

bool present(const QDir& dir, const char* name) {
    struct stat st {};
    return ::lstat(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), &st) == 0;
}

}  // namespace

TEST(StalePendingFiles, TheNextWriteRemovesOnlyTheProgramsOwnOldOnes) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    for (const Planted& p : kPlanted) plant(dir, p);

    auto written = PendingFile::write(tmp.path(), "new bytes", false);
    ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
    const QString newName = QFileInfo(written.value().path()).fileName();

    for (const Planted& p : kPlanted)
        EXPECT_EQ(present(dir, p.name), !p.removed) << p.name << (p.removed ? " stays" : " is gone");
    EXPECT_TRUE(present(dir, newName.toLatin1().constData())) << "the write's own pending file";
    ASSERT_TRUE(written.value().replace(dir.filePath("placed.png")).ok());
    EXPECT_TRUE(present(dir, "placed.png"));
}

TEST(StalePendingFiles, AFolderThatCannotBeReadIsLeftAlone) {
    PendingFile::removeStale(QStringLiteral("/nonexistent/quorvane-test"));
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QFile file(QDir(tmp.path()).filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A file where a folder is expected: nothing to list, nothing removed.
    PendingFile::removeStale(file.fileName());
    EXPECT_TRUE(file.exists());
}
