// What may stand at the settings path: a regular file, nothing, a link the user made (to a
// file elsewhere, or to nothing), a named pipe, a folder, files around the size limit.
// Reading takes only regular files up to the limit and never waits; saving replaces the
// entry at the path and never writes through a link.
#include "settings/settings_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::settings;
using namespace std::chrono_literals;

namespace {

enum class Kind { Regular, Missing, LinkToFile, DanglingLink, LinkLoop, Fifo, Folder, OverLimit, AtLimit };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Regular: return "regular file";
        case Kind::Missing: return "nothing";
        case Kind::LinkToFile: return "link to a file elsewhere";
        case Kind::DanglingLink: return "dangling link";
        case Kind::LinkLoop: return "link to itself";
        case Kind::Fifo: return "named pipe";
        case Kind::Folder: return "folder";
        case Kind::OverLimit: return "one byte over the limit";
        case Kind::AtLimit: return "exactly at the limit";
    }
    return "?";
}

// A settings object of exactly `size` bytes.
QByteArray objectOfSize(qint64 size) {
    const QByteArray head = "{\"pad\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(qsizetype(size) - head.size() - tail.size(), 'x') + tail;
}

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class SettingsFileKinds : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The case's own folder, its settings path, and a folder elsewhere for link targets.
    QString folder(Kind k) const { return dir.filePath(QStringLiteral("case%1").arg(int(k))); }
    QString path(Kind k) const { return folder(k) + QLatin1Char('/') + QLatin1String(kSettingsFileName); }
    QString target(Kind k) const { return dir.filePath(QStringLiteral("elsewhere%1/linked.json").arg(int(k))); }

    // Puts the kind of entry at the settings path; `content` goes into the file (or the
    // link's target) where there is one.
    void make(Kind k, const QByteArray& content) {
        ASSERT_TRUE(QDir().mkpath(folder(k)));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target(k)).absolutePath()));
        const QByteArray p = QFile::encodeName(path(k));
        switch (k) {
            case Kind::Regular: ASSERT_TRUE(writeFile(path(k), content, 0600)); break;
            case Kind::Missing: break;
            case Kind::LinkToFile:
                ASSERT_TRUE(writeFile(target(k), content));
                ASSERT_EQ(::symlink(QFile::encodeName(target(k)).constData(), p.constData()), 0);
                break;
            case Kind::DanglingLink:
                ASSERT_EQ(::symlink(QFile::encodeName(target(k)).constData(), p.constData()), 0);
                break;
            case Kind::LinkLoop: ASSERT_EQ(::symlink(p.constData(), p.constData()), 0); break;
            case Kind::Fifo: ASSERT_EQ(::mkfifo(p.constData(), 0644), 0); break;
            case Kind::Folder: ASSERT_TRUE(QDir().mkpath(path(k))); break;
            case Kind::OverLimit: ASSERT_TRUE(writeFile(path(k), objectOfSize(kMaxSettingsFileBytes + 1))); break;
            case Kind::AtLimit: ASSERT_TRUE(writeFile(path(k), objectOfSize(kMaxSettingsFileBytes))); break;
        }
    }
};

// Runs `work` on a thread of its own and gives it `limit` to end. A regression that blocks on
// the pipe fails the test instead of hanging it: the pipe's other end is then opened, which
// releases the blocked call, and the thread is joined.
template <typename T>
std::optional<T> within(std::chrono::milliseconds limit, std::function<T()> work, const QString& pipe) {
    std::packaged_task<T()> task(std::move(work));
    std::future<T> result = task.get_future();
    std::thread runner(std::move(task));
    if (result.wait_for(limit) != std::future_status::ready) {
        const QByteArray p = QFile::encodeName(pipe);
        for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
            const int fd = ::open(p.constData(), flags);
            if (fd >= 0) ::close(fd);
        }
        runner.join();
        return std::nullopt;
    }
    runner.join();
    return result.get();
}

TEST_F(SettingsFileKinds, ReadTakesOnlyRegularFilesUpToTheLimitAndNeverWaits) {
    const QByteArray text = "{\"theme\":\"dark\"}";
    struct Case {
        Kind kind;
        QString want;        // the text read back, when it succeeds
        const char* error;   // the failure's text, or null
    };
    const Case cases[] = {
        {Kind::Regular, QString::fromUtf8(text), nullptr},
        {Kind::Missing, QString(), nullptr},
        {Kind::LinkToFile, QString::fromUtf8(text), nullptr},  // a link the user made is followed
        {Kind::DanglingLink, QString(), nullptr},
        {Kind::LinkLoop, QString(), nullptr},  // as broken as a dangling one
        {Kind::Fifo, QString(), "read settings failed: not a regular file"},
        {Kind::Folder, QString(), "read settings failed: is a folder"},
        {Kind::OverLimit, QString(), "read settings failed: larger than 4 MiB"},
        {Kind::AtLimit, QString::fromUtf8(objectOfSize(kMaxSettingsFileBytes)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        make(c.kind, text);
        QElapsedTimer t;
        t.start();
        const std::optional<Result<QString>> got =
            within<Result<QString>>(3s, [&] { return loadSettingsFile(path(c.kind)); }, path(c.kind));
        ASSERT_TRUE(got.has_value()) << "the read blocked";
        EXPECT_LT(t.elapsed(), 1000);
        if (c.error) {
            ASSERT_FALSE(got->ok());
            EXPECT_EQ(got->error().text().toStdString(), c.error);
        } else {
            ASSERT_TRUE(got->ok()) << got->error().text().toStdString();
            EXPECT_EQ(got->value().size(), c.want.size());
            EXPECT_TRUE(got->value() == c.want);
        }
    }
}

TEST_F(SettingsFileKinds, SaveReplacesTheEntryAtThePathAndNeverWritesThroughALink) {
    const QByteArray old = "{\"theme\":\"old\"}";
    const QByteArray saved = "{\n  \"theme\": \"new\"\n}";
    struct Case {
        Kind kind;
        const char* error;  // the failure's text, or null when the save succeeds
        mode_t mode;        // the saved file's permission bits
    };
    const Case cases[] = {
        {Kind::Regular, nullptr, 0600},  // the user's own permissions stay
        {Kind::Missing, nullptr, 0644},
        {Kind::LinkToFile, nullptr, 0644},
        {Kind::DanglingLink, nullptr, 0644},
        {Kind::LinkLoop, nullptr, 0644},
        {Kind::Fifo, "write settings failed: not a regular file", 0},
        {Kind::Folder, "write settings failed: Is a directory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        make(c.kind, old);
        const std::optional<Status> got =
            within<Status>(3s, [&] { return saveSettingsFile(path(c.kind), QStringLiteral("{\"theme\":\"new\"}")); },
                           path(c.kind));
        ASSERT_TRUE(got.has_value()) << "the save blocked";

        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path(c.kind)).constData(), &st), 0);
        if (c.error) {
            ASSERT_FALSE(got->ok());
            EXPECT_EQ(got->error().text().toStdString(), c.error);
            EXPECT_EQ(S_ISFIFO(st.st_mode), c.kind == Kind::Fifo) << "what was there stays";
            EXPECT_EQ(S_ISDIR(st.st_mode), c.kind == Kind::Folder) << "what was there stays";
        } else {
            ASSERT_TRUE(got->ok()) << got->error().text().toStdString();
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the path itself holds the settings";
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(readFile(path(c.kind)).toStdString(), saved.toStdString());
        }
        // A link's target is never written, nor made when it was not there.
        if (c.kind == Kind::LinkToFile) {
            EXPECT_EQ(readFile(target(c.kind)).toStdString(), old.toStdString());
        }
        if (c.kind == Kind::DanglingLink) {
            EXPECT_FALSE(QFileInfo::exists(target(c.kind)));
        }
        // Nothing is left beside it, not even on failure.
        EXPECT_EQ(QDir(folder(c.kind)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QString::fromLatin1(kSettingsFileName)});
    }
}

}  // namespace
