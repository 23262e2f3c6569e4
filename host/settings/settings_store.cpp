#include "settings/settings_store.h"

#include "platform/folder_probe.h"
#include "settings/settings_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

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

Result<QString> loadSettingsFile(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return QString();
    QFile file(path);
    if (info.isDir()) return Error::wrap(QStringLiteral("read settings failed"), QStringLiteral("is a folder"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) return QString();  // a dangling link or a file just removed
        return Error::wrap(QStringLiteral("read settings failed"), file.errorString());
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error::wrap(QStringLiteral("read settings failed"), file.errorString());
    if (data.isEmpty()) return QString();
    if (auto parsed = parseSettingsObject(data); !parsed)
        return Error::wrap(QStringLiteral("settings file is invalid JSON"), parsed.error());
    return QString::fromUtf8(data);
}

namespace {

// Saves come from bridge calls on threads of their own; one at a time keeps the last
// request's text in the file.
std::mutex saveMutex;

Status writeWhole(const QString& path, const QByteArray& bytes) {
    const bool existed = QFileInfo::exists(path);
    // The user's settings folder does not exist before the first save.
    if (Status folder = platform::makeFolderPath(QFileInfo(path).absolutePath(), 0700); !folder.ok())
        return Error::wrap(QStringLiteral("write settings failed"), folder.error());
    // The new text goes to a temporary file beside the old one and replaces it only when it
    // is complete, so a crash mid-write never leaves half a settings file. Where the folder
    // does not allow new files but the file itself is writable, it is written in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return Error::wrap(QStringLiteral("write settings failed"), file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Error::wrap(QStringLiteral("write settings failed"), why);
    }
    if (!file.commit()) return Error::wrap(QStringLiteral("write settings failed"), file.errorString());
    if (!existed) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
    }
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
