#pragma once
// A temporary autostart folder and the helpers the autostart tests share: reading files,
// running a program and waiting for a file to appear.
#include "autostart/autostart.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace quorvane::testing {

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/// Names in `folder`, hidden ones too, sorted.
inline QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

struct Ran {
    int exitCode = -1;
    QString output;  // stdout and stderr together
};

inline Ran run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

/// Waits up to `ms` for `path` to exist; true when it does.
inline bool waitForFile(const QString& path, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

/// A temporary home for one test: `autostart` is the folder the unit writes to (not made yet).
class AutostartFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }

    QString root() const { return temp_.path(); }
    QString folder() const { return temp_.filePath(QStringLiteral("config/autostart")); }
    QString entry() const { return QDir(folder()).filePath(QStringLiteral("Quorvane.desktop")); }

    /// A unit whose program file is `executable`, read at each switch.
    Autostart unitFor(const QString& executable) {
        return Autostart(folder(), [executable] { return Result<QString>(executable); });
    }

private:
    QTemporaryDir temp_;
};

}  // namespace quorvane::testing
