#include "platform/folder_probe.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane::platform {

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

}  // namespace quorvane::platform
