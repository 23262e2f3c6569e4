#include "output/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::output {
namespace {

Error systemError(int code) { return Error(QString::fromLocal8Bit(std::strerror(code))); }

}  // namespace

Status replaceFileWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    const QString name = target.fileName();
    if (name.isEmpty()) return Error(QStringLiteral("no file name in %1").arg(path));
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());

    // A fresh name in the same folder (so the rename stays on one file system); O_EXCL also
    // refuses a link already sitting there.
    QByteArray partName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        partName = QFile::encodeName(QDir(target.absolutePath())
                                         .filePath(QStringLiteral(".%1.%2.part")
                                                       .arg(name)
                                                       .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))));
        fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return systemError(errno);
    }
    if (fd < 0) return systemError(EEXIST);

    const auto fail = [&](int code) -> Status {
        ::close(fd);
        ::unlink(partName.constData());
        return systemError(code);
    };
    // The mode the file is meant to have, whatever the process's umask.
    if (::fchmod(fd, 0644) != 0) return fail(errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        data += written;
        left -= written;
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(partName.constData());
        return systemError(code);
    }
    if (::rename(partName.constData(), finalName.constData()) != 0) {
        const int code = errno;
        ::unlink(partName.constData());
        return systemError(code);
    }
    return {};
}

}  // namespace quorvane::output
