#include "platform/xdg/xdg_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::platform {
namespace xdg {
namespace {

const QString kFolderName = QStringLiteral("Quorvane");

bool absolute(const QString& path) { return path.startsWith(QLatin1Char('/')); }

// A folder of our own under a folder every user can write to: made with mode 0700, and when
// it is already there, trusted only if it is a real folder (not a link someone planted), ours,
// and closed to everybody else.
Result<QString> ownPrivateFolder(const QString& parent) {
    const QString path = QDir(parent).filePath(QStringLiteral("quorvane-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Error::wrap(QStringLiteral("make private folder failed"), QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return Error::wrap(QStringLiteral("make private folder failed"), QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode)) return Error::wrap(QStringLiteral("make private folder failed"), path + QStringLiteral(" is not a folder"));
    if (st.st_uid != ::getuid())
        return Error::wrap(QStringLiteral("make private folder failed"), path + QStringLiteral(" belongs to another user"));
    if ((st.st_mode & 077) != 0)
        return Error::wrap(QStringLiteral("make private folder failed"), path + QStringLiteral(" is open to other users"));
    return path;
}

}  // namespace

XdgPaths::XdgPaths(Environment env, QString executableFolder, QString systemTempFolder)
    : env_(std::move(env)),
      executableFolder_(std::move(executableFolder)),
      systemTempFolder_(std::move(systemTempFolder)) {}

QString XdgPaths::baseFolder(const char* name, const char* homeFallback) const {
    const QString set = env_(name);
    if (absolute(set)) return QDir::cleanPath(set);
    const QString home = env_("HOME");
    if (!absolute(home)) return {};
    return QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(homeFallback));
}

QString XdgPaths::programFolderIn(const QString& base) {
    return base.isEmpty() ? QString() : QDir(base).filePath(kFolderName);
}

QString XdgPaths::configFolder() const { return programFolderIn(baseFolder("XDG_CONFIG_HOME", ".config")); }

QString XdgPaths::autostartFolder() const {
    const QString base = baseFolder("XDG_CONFIG_HOME", ".config");
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("autostart"));
}

QString XdgPaths::dataFolder() const { return programFolderIn(baseFolder("XDG_DATA_HOME", ".local/share")); }

Result<QString> XdgPaths::privateTempFolder() {
    // The session's runtime folder is the user's own by definition (made by the login manager).
    const QString runtime = env_("XDG_RUNTIME_DIR");
    if (absolute(runtime)) return QDir::cleanPath(runtime);
    std::lock_guard lock(tempMutex_);
    return ownPrivateFolder(systemTempFolder_);
}

}  // namespace xdg

std::unique_ptr<Paths> makePaths() {
    // Qt reads /proc/self/exe; without an application object ask the link directly.
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return std::make_unique<xdg::XdgPaths>([](const char* name) { return qEnvironmentVariable(name); },
                                           QFileInfo(exe).absolutePath(), QDir::tempPath());
}

}  // namespace quorvane::platform
