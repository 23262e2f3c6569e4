/*
 * Decides where files may be stored by testing the file system itself, and creates folders level
 * by level. storeFolder combines the installation check with the write probe, while makeFolderPath
 * works on its own. Nothing is cached, so each call sees the disk as it is then.
 */
#include "platform/folder_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::platform {
namespace {

bool isFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool dirWritable(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".qvr_write_test")));
    // O_NOFOLLOW: a link planted under the probe's name is not written through.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

bool installedCopy(const QString& programFolder) {
    if (programFolder.isEmpty()) return false;
    const QString metainfo = QDir(programFolder).filePath(QStringLiteral("../share/metainfo/") + QLatin1String(kMetainfoName));
    return QFileInfo(QDir::cleanPath(metainfo)).isFile();
}

QString storeFolder(const QString& programFolder, const QString& userFolder) {
    // The installation check runs first, so an installed copy's folder is never probed with a test
    // file.
    return !installedCopy(programFolder) && dirWritable(programFolder) ? programFolder : userFolder;
}

Status makeFolderPath(const QString& path, mode_t mode) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (isFolder(QFile::encodeName(clean))) return {};
    // For "/a/b" the loop makes "/a", then "/a/b", where no further slash is found and it ends.
    qsizetype from = 1;  // past the root's slash
    while (true) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QByteArray part = QFile::encodeName(slash < 0 ? clean : clean.left(slash));
        if (::mkdir(part.constData(), mode) != 0) {
            // Saved at once, because the stat in isFolder may overwrite errno. An existing folder
            // is fine, even one another process has just made; anything else in the way is
            // reported as ENOTDIR rather than "File exists".
            const int code = errno;
            if (code != EEXIST || !isFolder(part))
                return Error(QString::fromLocal8Bit(std::strerror(code == EEXIST ? ENOTDIR : code)));
        }
        if (slash < 0) return {};
        from = slash + 1;
    }
}

}  // namespace quorvane::platform
