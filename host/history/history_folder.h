#pragma once
// The history folder's names and contents: which names are shots, the newest-first listing,
// pruning, and the folders themselves. A shot's thumbnail has the shot's name inside
// "thumbs". Files whose names are not shot names are never touched.
#include "base/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quorvane::history {

inline constexpr int kKeptShots = 20;

/// True for a bare file name that begins with "shot_" and ends with ".png" (both
/// case-sensitive) and holds no slash, backslash or NUL (the system would end the name there).
bool isHistoryFileName(const QString& name);

/// "shot_" and the local time as year-month-day_hour-minute-second: shot_2026-01-05_14-03-09.
QString shotStem(const QDateTime& localTime);

/// The thumbnail folder of a history folder, and the thumbnail of a shot.
QString thumbFolder(const QString& historyFolder);
QString thumbPath(const QString& historyFolder, const QString& name);

/// The folder's shot names (files only), newest first: descending byte order, which the
/// time in the names turns into the order of addition. The error is the system's text.
Result<QStringList> listHistoryFiles(const QString& folder);

/// Deletes a shot and its thumbnail; failures are ignored.
void removeShot(const QString& folder, const QString& name);

/// Deletes all but the newest kKeptShots shots with their thumbnails; failures are ignored.
void pruneHistory(const QString& folder);

/// The file's last-modified time in local time as "dd.MM.yyyy HH:mm:ss"; empty when the
/// file's status cannot be read.
QString modifiedLabel(const QString& path);

}  // namespace quorvane::history
