#pragma once
// The capture history: the last 20 shots as PNG files in a folder of their own, each with a
// thumbnail at most 360 pixels wide, for the page's history panel. The folder is "history"
// beside the executable while that folder is writable, else "history" in the user's data
// folder; shots left in the user's folder are moved beside the executable once per run.
#include "base/result.h"
#include "history/thumbnail_queue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace quorvane {

// One entry of the history panel. Every key is always present.
struct HistoryShot {
    QString file;   // the shot's bare file name
    QString label;  // the file's last-modified time, "dd.MM.yyyy HH:mm:ss"; empty if unknown
    QString thumb;  // the thumbnail's PNG as base64; empty when there is none

    QJsonObject toJson() const {
        return {{QStringLiteral("file"), file}, {QStringLiteral("label"), label}, {QStringLiteral("thumb"), thumb}};
    }
};

class HistoryStore {
public:
    struct Folders {
        QString program;  // the executable's folder; empty when unknown
        QString user;     // the user's data folder for the program; empty when it cannot be found
    };
    /// The local time a new shot is named after.
    using Clock = std::function<QDateTime()>;

    explicit HistoryStore(Folders folders, Clock clock = &QDateTime::currentDateTime);

    // ---- bound operations ----
    /// Stores a capture (base64 PNG, stored as received) under a new name and returns the
    /// name. Its thumbnail follows on a thread of its own.
    Result<QString> AddHistoryShot(QString pngBase64);
    /// The newest 20 shots, newest first, with their thumbnails (made when missing).
    Result<QList<HistoryShot>> ListHistoryShots();
    /// A shot's bytes as base64.
    Result<QString> LoadHistoryShot(QString file);
    /// Deletes every shot and its thumbnail; other files stay.
    Status ClearHistory();

    /// The history folder, with its "thumbs" folder made; chosen afresh on every call.
    Result<QString> historyDir();
    /// Returns once the thumbnails of the shots added so far are written.
    void waitForThumbnails() { thumbnails_.waitIdle(); }

private:
    // Moves the user folder's shots into `folder` when it has none; the first call of the
    // store's life does it, later ones return at once (and wait while it runs).
    void migrateLegacyHistory(const QString& folder);

    const Folders folders_;
    const Clock clock_;
    std::once_flag migrated_;
    history::ThumbnailQueue thumbnails_;
};

}  // namespace quorvane
