#include "platform/pending_file.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::platform {
namespace {

// Moves `from` to `to` only if `to` does not exist, atomically. File systems without the
// no-replace rename get a hard link and an unlink, which is just as exclusive.
int moveIfFree(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(from.constData(), to.constData()) != 0) return errno;
    ::unlink(from.constData());
    return 0;
}

constexpr char kPendingPrefix[] = ".pending-";
constexpr char kPendingSuffix[] = ".part";
constexpr int kPendingDigits = 16;

// Whether `name` is exactly a pending file's name: the prefix, 16 lowercase hex digits and
// the suffix.
bool isPendingName(const char* name) {
    const size_t prefix = sizeof kPendingPrefix - 1, suffix = sizeof kPendingSuffix - 1;
    if (std::strlen(name) != prefix + kPendingDigits + suffix) return false;
    if (std::strncmp(name, kPendingPrefix, prefix) != 0) return false;
    for (int i = 0; i < kPendingDigits; ++i) {
        const char c = name[prefix + size_t(i)];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return std::strcmp(name + prefix + kPendingDigits, kPendingSuffix) == 0;
}

}  // namespace

void PendingFile::removeStale(const QString& folder) {
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isPendingName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A time ahead of the clock is not old: the file may be a write in progress.
        if (st.st_mtime > now || now - st.st_mtime < kStaleSeconds) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

Result<PendingFile> PendingFile::write(const QString& folder, const QByteArray& bytes, bool durable) {
    removeStale(folder);
    // Hidden and without the shot names' prefix, so no listing ever takes it for a shot.
    QString path;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        path = QDir(folder).filePath(
            QStringLiteral("%1%2%3")
                .arg(QLatin1String(kPendingPrefix))
                .arg(QRandomGenerator::system()->generate64(), kPendingDigits, 16, QLatin1Char('0'))
                .arg(QLatin1String(kPendingSuffix)));
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return systemError(errno);
    }
    if (fd < 0) return systemError(EEXIST);
    PendingFile file(folder, path);  // removes the file again on every failure below

    // The mode the file is meant to have, whatever the process's umask.
    if (::fchmod(fd, 0644) != 0) {
        const int code = errno;
        ::close(fd);
        return systemError(code);
    }
    if (Status written = writeAll(fd, bytes); !written.ok()) {
        ::close(fd);
        return written.error();
    }
    if (durable && ::fdatasync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return systemError(code);
    }
    if (::close(fd) != 0) return systemError(errno);
    return file;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : folder_(std::move(other.folder_)), path_(std::exchange(other.path_, QString())) {}

PendingFile::~PendingFile() {
    if (!path_.isEmpty()) ::unlink(QFile::encodeName(path_).constData());
}

Result<QString> PendingFile::placeUnder(const QString& stem, const QString& extension) {
    const QByteArray from = QFile::encodeName(path_);
    for (int counter = 0; counter <= kMaxCounter; ++counter) {
        const QString name = counter == 0 ? stem + extension : QStringLiteral("%1_%2%3").arg(stem).arg(counter).arg(extension);
        const QString candidate = QDir(folder_).filePath(name);
        const int code = moveIfFree(from, QFile::encodeName(candidate));
        if (code == 0) {
            path_.clear();
            return candidate;
        }
        // Taken: the next counter. Anything else (no access, a broken device) ends the search.
        if (code != EEXIST) return systemError(code);
    }
    return Error(QStringLiteral("no free name for %1%2 up to counter %3").arg(stem, extension).arg(kMaxCounter));
}

Status PendingFile::replace(const QString& path) {
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(path).constData()) != 0) return systemError(errno);
    path_.clear();
    return {};
}

}  // namespace quorvane::platform
