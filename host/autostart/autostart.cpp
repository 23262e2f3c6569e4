#include "autostart/autostart.h"

#include "autostart/desktop_entry.h"
#include "platform/folder_probe.h"
#include "platform/pending_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {
namespace {

const QString kEntryName = QStringLiteral("Quorvane.desktop");
// Larger desktop entries are not ours and are not read whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

Error openFolderError(const QString& cause) { return Error::wrap(QStringLiteral("открыть раздел автозапуска"), cause); }

// Makes the autostart folder (0755, like the ones desktops make) and any missing folder
// above it. The config base is private to the user ($XDG_CONFIG_HOME is made 0700 by the
// base-directory rules). Often missing on a fresh account: nothing has started a program
// from there yet.
Status makeFolders(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const bool existed = QFileInfo(path).exists();
    if (Status parents = platform::makeFolderPath(QFileInfo(path).path(), 0700); !parents.ok())
        return Error(QFileInfo(path).path() + QStringLiteral(": ") + parents.error().text());
    if (Status made = platform::makeFolderPath(path, 0755); !made.ok())
        return Error(path + QStringLiteral(": ") + made.error().text());
    if (!existed) ::chmod(native.constData(), 0755);  // whatever the umask took away
    return {};
}

Error noFolderError() {
    return openFolderError(QStringLiteral("no autostart folder: neither XDG_CONFIG_HOME nor HOME names one"));
}

}  // namespace

Autostart::Autostart(QString folder, ExecutablePath executable)
    : folder_(QDir::cleanPath(folder)), executable_(std::move(executable)) {}

QString Autostart::entryPath() const { return folder_.isEmpty() ? QString() : QDir(folder_).filePath(kEntryName); }

Status Autostart::makeFolder() const {
    if (folder_.isEmpty()) return noFolderError();
    if (Status made = makeFolders(folder_); !made.ok()) return openFolderError(made.error().text());
    return {};
}

Status Autostart::SetAutostart(bool enabled) {
    std::lock_guard lock(mutex_);
    return enabled ? writeEntry() : removeEntry();
}

Status Autostart::writeEntry() {
    if (Status folder = makeFolder(); !folder.ok()) return folder;
    Result<QString> executable = executable_ ? executable_() : Error(QStringLiteral("no way to find it"));
    if (!executable.ok()) return Error::wrap(QStringLiteral("определить путь приложения"), executable.error());
    if (executable->isEmpty()) return Error::wrap(QStringLiteral("определить путь приложения"), QStringLiteral("the path is empty"));

    // Written under a temporary name and renamed over the old entry: a desktop reading the
    // folder at sign-in sees the old entry or the new one, never half of one.
    Result<platform::PendingFile> pending = platform::PendingFile::write(folder_, autostart::entryText(*executable), true);
    if (!pending.ok()) return Error::wrap(QStringLiteral("записать автозапуск"), pending.error());
    platform::PendingFile file = std::move(pending).value();
    if (Status placed = file.replace(entryPath()); !placed.ok())
        return Error::wrap(QStringLiteral("записать автозапуск"), placed.error());
    return {};
}

Status Autostart::removeEntry() {
    if (folder_.isEmpty()) return noFolderError();
    // A missing folder holds no entry: nothing to remove, and nothing is made for it.
    if (::unlink(QFile::encodeName(entryPath()).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return Error::wrap(QStringLiteral("удалить запись автозапуска"), systemError(errno));
    return {};
}

bool Autostart::IsAutostartEnabled() {
    if (folder_.isEmpty()) return false;
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = entry.read(kMaxEntryBytes + 1);
    if (bytes.size() > kMaxEntryBytes) return false;
    return autostart::entryStartsProgram(bytes);
}

Result<QString> runningExecutablePath() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n < 0) return Error(QStringLiteral("/proc/self/exe: ") + systemError(errno).text());
    return QFile::decodeName(QByteArray(buffer, n));
}

}  // namespace quorvane
