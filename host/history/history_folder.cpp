/*
 * Turns shot names into paths and lists, deletes and prunes shots with direct system calls.
 * Pruning takes the sorted listing and hands the names past the kept count to the ordinary
 * removal. Paths go through QFile::encodeName before a system call, and names read from the folder
 * come back through decodeName. Nothing is cached, so each call works from the folder as it
 * stands.
 */
#include "history/history_folder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvane::history {
namespace {

bool isFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool isHistoryFileName(const QString& name) {
    return name.startsWith(QLatin1String("shot_")) && name.endsWith(QLatin1String(".png")) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString shotStem(const QDateTime& localTime) {
    // Zero-padded fields from the year down to the second make byte order follow time: "_09-"
    // sorts before "_10-".
    return QStringLiteral("shot_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString thumbFolder(const QString& historyFolder) { return QDir(historyFolder).filePath(QStringLiteral("thumbs")); }

QString thumbPath(const QString& historyFolder, const QString& name) {
    return QDir(thumbFolder(historyFolder)).filePath(name);
}

Result<QStringList> listHistoryFiles(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return systemError(errno);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isHistoryFileName(name)) continue;
        // A file system may report DT_UNKNOWN instead of a type; only then is a stat spent on the
        // entry.
        const bool folderEntry = entry->d_type == DT_DIR ||
                                 (entry->d_type == DT_UNKNOWN && isFolder(native + '/' + entry->d_name));
        if (!folderEntry) names.emplace_back(entry->d_name);
    }
    // Kept before closedir, which may change errno.
    const int readError = errno;
    ::closedir(dir);
    // Names gathered before a read failure are dropped, so pruneHistory does not act on a partial
    // list.
    if (readError != 0) return systemError(readError);

    // std::string compares as unsigned bytes, which is the order the names are meant to have.
    std::sort(names.begin(), names.end(), std::greater<>());
    QStringList out;
    out.reserve(qsizetype(names.size()));
    for (const std::string& name : names) out.append(QFile::decodeName(QByteArray::fromStdString(name)));
    return out;
}

void removeShot(const QString& folder, const QString& name) {
    // The shot before its thumbnail: a thumbnail written meanwhile for a shot being removed
    // is either removed here or finds its shot gone (see the thumbnail writer).
    ::unlink(QFile::encodeName(QDir(folder).filePath(name)).constData());
    ::unlink(QFile::encodeName(thumbPath(folder, name)).constData());
}

void pruneHistory(const QString& folder) {
    Result<QStringList> names = listHistoryFiles(folder);
    if (!names.ok()) return;
    // Index 0 is the newest: of 23 shots, indices 20 to 22 go, the three oldest. With 20 or fewer
    // the loop does not run.
    for (qsizetype i = kKeptShots; i < names->size(); ++i) removeShot(folder, names->at(i));
}

QString modifiedLabel(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

}  // namespace quorvane::history
