#include "settings/settings_store.h"

#include "platform/folder_probe.h"
#include "platform/pending_file.h"
#include "platform/regular_file.h"
#include "settings/settings_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::settings {

QString settingsPathFor(const QString& executableFolder, const QString& userFolder, const QString& workingFolder) {
    const QString name = QString::fromLatin1(kSettingsFileName);
    if (!executableFolder.isEmpty()) {
        const QString folder = platform::storeFolder(executableFolder, userFolder);
        return QDir(folder.isEmpty() ? executableFolder : folder).filePath(name);
    }
    if (!workingFolder.isEmpty()) return QDir(workingFolder).filePath(name);
    return name;
}

QString appSettingsPath(const platform::Paths& paths) {
    return settingsPathFor(paths.executableFolder(), paths.configFolder(), QDir::currentPath());
}

QString appSettingsPath() { return appSettingsPath(*platform::makePaths()); }

namespace {

// What a path names, its link not followed.
enum class Entry { None, File, Link, Folder, Other };

Result<Entry> entryAt(const QByteArray& path, mode_t* mode) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT) return Entry::None;
        return systemError(errno);
    }
    if (mode) *mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) return Entry::File;
    if (S_ISLNK(st.st_mode)) return Entry::Link;
    if (S_ISDIR(st.st_mode)) return Entry::Folder;
    return Entry::Other;
}

}  // namespace

Result<QString> loadSettingsFile(const QString& path) {
    // A link the user made is followed; what it leads to must be a regular file.
    Result<std::optional<QByteArray>> read = platform::readRegularFile(path, kMaxSettingsFileBytes);
    if (!read.ok()) return Error::wrap(QStringLiteral("read settings failed"), read.error());
    if (!read.value() || read.value()->isEmpty()) return QString();
    const QByteArray& data = *read.value();
    if (auto parsed = parseSettingsObject(data); !parsed)
        return Error::wrap(QStringLiteral("settings file is invalid JSON"), parsed.error());
    return QString::fromUtf8(data);
}

namespace {

// Saves come from bridge calls on threads of their own; one at a time keeps the last
// request's text in the file.
std::mutex saveMutex;

// Where the folder takes no new files but the file itself is writable: the old file is
// rewritten in place. Never through a link, never anything but a regular file.
Status writeInPlace(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return systemError(errno);
    const platform::Descriptor closer{fd};
    if (Status regular = platform::regularFile(fd, nullptr); !regular.ok()) return regular;
    if (::ftruncate(fd, 0) != 0) return systemError(errno);
    if (Status written = platform::writeAll(fd, bytes); !written.ok()) return written;
    if (::fdatasync(fd) != 0) return systemError(errno);
    return {};
}

// The new text goes to a temporary file beside the old one and replaces the directory entry
// only when it is complete, so a crash mid-write never leaves half a settings file. The
// rename replaces a link at the path itself: its target, wherever it is, stays as it was,
// and a dangling link creates nothing. A folder, pipe or device there is refused.
Status replaceWhole(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    mode_t mode = 0644;
    Result<Entry> entry = entryAt(name, &mode);
    if (!entry.ok()) return entry.error();
    if (entry.value() == Entry::Folder) return systemError(EISDIR);
    if (entry.value() == Entry::Other) return Error(QStringLiteral("not a regular file"));

    const QString folder = QFileInfo(path).absolutePath();
    Result<platform::PendingFile> pending = platform::PendingFile::write(folder, bytes, true);
    if (!pending.ok()) {
        const bool folderClosed = ::access(QFile::encodeName(folder).constData(), W_OK) != 0 && errno == EACCES;
        if (folderClosed && entry.value() == Entry::File) return writeInPlace(name, bytes);
        return pending.error();
    }
    // A file the user gave other permissions keeps them.
    if (entry.value() == Entry::File && mode != 0644 &&
        ::chmod(QFile::encodeName(pending.value().path()).constData(), mode) != 0)
        return systemError(errno);
    return pending.value().replace(path);
}

Status writeWhole(const QString& path, const QByteArray& bytes) {
    // The user's settings folder does not exist before the first save.
    if (Status folder = platform::makeFolderPath(QFileInfo(path).absolutePath(), 0700); !folder.ok())
        return Error::wrap(QStringLiteral("write settings failed"), folder.error());
    if (Status written = replaceWhole(path, bytes); !written.ok())
        return Error::wrap(QStringLiteral("write settings failed"), written.error());
    return {};
}

}  // namespace

Status saveSettingsFile(const QString& path, const QString& text) {
    if (text.isEmpty()) return Error(QStringLiteral("empty settings payload"));
    auto parsed = parseSettingsObject(text.toUtf8());
    if (!parsed) return Error::wrap(QStringLiteral("invalid settings JSON"), parsed.error());
    if (!parsed.value()) return {};  // null: no settings to store, the file stays
    auto encoded = encodeSettings(*parsed.value());
    if (!encoded) return Error::wrap(QStringLiteral("encode settings failed"), encoded.error());
    std::lock_guard lock(saveMutex);
    return writeWhole(path, encoded.value());
}

}  // namespace quorvane::settings
