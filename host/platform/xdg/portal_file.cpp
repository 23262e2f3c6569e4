#include "platform/xdg/portal_file.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace quorvane::platform {
namespace {

Error refused(const QString& why) { return Error::wrap(QStringLiteral("the portal's picture"), why); }

QString systemText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

Result<QByteArray> takePortalFile(const QString& uri, uid_t owner, qint64 maxBytes) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return refused(QStringLiteral("the answer names no local file: ") + uri.left(200));
    const QString path = url.toLocalFile();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) return refused(QStringLiteral("%1 is a link").arg(path));
        return refused(QStringLiteral("%1: %2").arg(path, systemText()));
    }
    const Descriptor closing{fd};
    qint64 size = 0;
    if (Status regular = regularFile(fd, &size); !regular.ok()) return refused(path + QStringLiteral(": ") + regular.error().text());
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refused(QStringLiteral("%1: %2").arg(path, systemText()));
    if (st.st_uid != owner) return refused(QStringLiteral("%1 belongs to another user").arg(path));
    // A file with another name too is someone's file, not the portal's fresh copy.
    if (st.st_nlink != 1) return refused(QStringLiteral("%1 has other names").arg(path));
    if (size > maxBytes) return refused(QStringLiteral("%1 is larger than %2 MiB").arg(path).arg(maxBytes >> 20));
    QByteArray bytes;
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(QStringLiteral("%1: %2").arg(path, systemText()));
        if (n == 0) break;
        done += n;
    }
    bytes.truncate(done);
    // Ours alone from here: the portal's copy goes, whatever the picture turns out to be; only
    // if the name still leads to the file read (it sits in a folder others may write).
    struct stat now {};
    if (::lstat(native.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(native.constData());
    return bytes;
}

}  // namespace quorvane::platform
