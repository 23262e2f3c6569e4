/*
 * Reads a whole regular file into memory under a size limit, and writes a byte array out in full.
 * readRegularFile opens the path once, and the type check, the size check and the reading all work
 * on that one descriptor. An absent file is a success with no value, while other failures come
 * back as errors.
 */
#include "platform/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::platform {

namespace {

// Whole division drops the remainder: a limit of 67108864 bytes gives "larger than 64 MiB".
Error tooLarge(qint64 maxBytes) { return Error(QStringLiteral("larger than %1 MiB").arg(maxBytes / (1024 * 1024))); }

// Reads to the end, failing as soon as more than the limit has come.
Result<QByteArray> readAtMost(int fd, qint64 sizeHint, qint64 maxBytes) {
    QByteArray data;
    // The size is only a hint for the first allocation; the min keeps that allocation within one
    // byte of the limit.
    data.reserve(qsizetype(std::min(sizeHint, maxBytes) + 1));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemError(errno);
        }
        if (n == 0) return data;
        data.append(chunk, qsizetype(n));
        // Tested after the append, so memory can pass the limit by up to one 64 KiB chunk before
        // the data is dropped. Exactly maxBytes is still accepted.
        if (data.size() > maxBytes) return tooLarge(maxBytes);
    }
}

}  // namespace

Status writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return systemError(errno);
        }
        data += written;
        left -= written;
    }
    return {};
}

Descriptor::~Descriptor() {
    if (fd >= 0) ::close(fd);
}

Status regularFile(int fd, qint64* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return systemError(errno);
    if (S_ISDIR(st.st_mode)) return Error(QStringLiteral("is a folder"));
    if (!S_ISREG(st.st_mode)) return Error(QStringLiteral("not a regular file"));
    if (size) *size = st.st_size;
    return {};
}

Result<std::optional<QByteArray>> readRegularFile(const QString& path, qint64 maxBytes) {
    // The open never waits (a named pipe with no writer, a device) and the status is the
    // opened descriptor's, so nothing swapped in after a check is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // An empty optional means no file; an existing file of zero bytes gives an optional
        // holding an empty array.
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::optional<QByteArray>();
        return systemError(errno);
    }
    const Descriptor closer{fd};
    qint64 size = 0;
    if (Status regular = regularFile(fd, &size); !regular.ok()) return regular.error();
    if (size > maxBytes) return tooLarge(maxBytes);
    Result<QByteArray> data = readAtMost(fd, size, maxBytes);
    if (!data.ok()) return data.error();
    return std::optional<QByteArray>(std::move(data).value());
}

}  // namespace quorvane::platform
