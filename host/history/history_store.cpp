#include "history/history_store.h"

#include "history/history_folder.h"
#include "platform/pending_file.h"
#include "image/base64.h"
#include "platform/folder_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

using namespace history;

QString historyIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("history")); }

// The file's bytes, or the reason they cannot be read.
Result<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Error(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return Error(file.errorString());
    return bytes;
}

QString base64Of(const QByteArray& bytes) {
    const std::string text = image::base64Encode({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Whether two paths name the same folder: the same clean path, or both resolving to one place.
// Letter case counts, as it does in Linux file names.
bool sameFolder(const QString& a, const QString& b) {
    if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Moves every shot of `from` and its thumbnail into `to`, but only into an empty history.
// Files already in `to` are never replaced; a move that fails leaves that shot where it was.
// QFile::rename copies and deletes where a rename cannot cross file systems (the program's
// folder and the home folder are often on different ones).
void moveShots(const QString& from, const QString& to) {
    if (sameFolder(from, to)) return;
    Result<QStringList> legacy = listHistoryFiles(from);
    if (!legacy.ok() || legacy->isEmpty()) return;
    Result<QStringList> present = listHistoryFiles(to);
    if (present.ok() && !present->isEmpty()) return;
    for (const QString& name : legacy.value()) {
        QFile::rename(QDir(from).filePath(name), QDir(to).filePath(name));
        QFile::rename(thumbPath(from, name), thumbPath(to, name));
    }
}

// The stored thumbnail of a shot, or nothing when it cannot be read.
std::optional<QByteArray> storedThumbnail(const QString& folder, const QString& name) {
    Result<QByteArray> stored = readWhole(thumbPath(folder, name));
    if (!stored.ok()) return std::nullopt;
    return std::move(stored).value();
}

// A thumbnail made now from the shot, for a shot that had none; empty when none comes of it.
QByteArray madeThumbnail(const QString& folder, const QString& name) {
    Result<QByteArray> shot = readWhole(QDir(folder).filePath(name));
    if (!shot.ok()) return {};
    writeHistoryThumb(folder, name, shot.value());
    return storedThumbnail(folder, name).value_or(QByteArray());
}

// Runs work(0) … work(count - 1) on a few threads. Decoding a 4K shot keeps a core busy for
// well over 100 ms, so a history whose thumbnails are all missing (shots moved or copied in)
// is listed as many times faster as there are cores; at most four threads bound the memory
// held at once, a decoded picture each.
void forEachInParallel(qsizetype count, const std::function<void(qsizetype)>& work) {
    constexpr unsigned kMaxThreads = 4;
    const qsizetype threads = std::min<qsizetype>(count, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads));
    if (threads <= 1) {
        for (qsizetype i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<qsizetype> next{0};
    const auto drain = [&] {
        for (qsizetype i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> helpers;
    for (qsizetype t = 1; t < threads; ++t) helpers.emplace_back(drain);
    drain();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace

HistoryStore::HistoryStore(Folders folders, Clock clock) : folders_(std::move(folders)), clock_(std::move(clock)) {}

Result<QString> HistoryStore::historyDir() {
    const QString base = platform::storeFolder(folders_.program, folders_.user);
    if (base.isEmpty())
        return Error::wrap(QStringLiteral("каталог настроек недоступен"),
                           QStringLiteral("neither $XDG_DATA_HOME nor $HOME names a folder"));
    const QString folder = historyIn(base);
    if (Status made = platform::makeFolderPath(thumbFolder(folder)); !made.ok())
        return Error::wrap(QStringLiteral("создать каталог истории"), made.error());
    migrateLegacyHistory(folder);
    return folder;
}

void HistoryStore::migrateLegacyHistory(const QString& folder) {
    std::call_once(migrated_, [&] {
        if (!folders_.user.isEmpty()) moveShots(historyIn(folders_.user), folder);
    });
}

Result<QString> HistoryStore::AddHistoryShot(QString pngBase64) {
    const QByteArray text = std::exchange(pngBase64, QString()).toLatin1();
    image::Base64Decoded decoded = image::base64DecodeStrict(std::string_view(text.constData(), std::size_t(text.size())));
    if (!decoded.ok()) return Error::wrap(QStringLiteral("decode png"), QString::fromStdString(decoded.error));
    QByteArray shot(reinterpret_cast<const char*>(decoded.bytes.data()), qsizetype(decoded.bytes.size()));
    decoded.bytes = {};

    Result<QString> folder = historyDir();
    if (!folder.ok()) return folder.error();
    // The shot is written under a name of its own and then moved to the first free shot
    // name, so additions in the same second (or at the same instant) each keep their own.
    Result<platform::PendingFile> pending = platform::PendingFile::write(*folder, shot, true);
    if (!pending.ok()) return Error::wrap(QStringLiteral("записать снимок"), pending.error());
    Result<QString> placed = pending.value().placeUnder(shotStem(clock_()), QStringLiteral(".png"));
    if (!placed.ok()) return Error::wrap(QStringLiteral("записать снимок"), placed.error());
    const QString name = QFileInfo(*placed).fileName();

    thumbnails_.post(*folder, name, std::move(shot));
    pruneHistory(*folder);
    return name;
}

Result<QList<HistoryShot>> HistoryStore::ListHistoryShots() {
    Result<QString> folder = historyDir();
    if (!folder.ok()) return folder.error();
    Result<QStringList> names = listHistoryFiles(*folder);
    if (!names.ok()) return Error::wrap(QStringLiteral("прочитать историю"), names.error());

    const QStringList listed = names->mid(0, kKeptShots);
    std::vector<QByteArray> thumbs(std::size_t(listed.size()));
    std::vector<qsizetype> missing;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // A thumbnail that is there is sent as it is; only shots without one are decoded.
        if (std::optional<QByteArray> thumb = storedThumbnail(*folder, listed[i])) thumbs[std::size_t(i)] = std::move(*thumb);
        else missing.push_back(i);
    }
    forEachInParallel(qsizetype(missing.size()), [&](qsizetype m) {
        const qsizetype i = missing[std::size_t(m)];
        thumbs[std::size_t(i)] = madeThumbnail(*folder, listed[i]);
    });

    QList<HistoryShot> shots;
    shots.reserve(listed.size());
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QByteArray& thumb = thumbs[std::size_t(i)];
        shots.append({listed[i], modifiedLabel(QDir(*folder).filePath(listed[i])), thumb.isEmpty() ? QString() : base64Of(thumb)});
    }
    return shots;
}

Result<QString> HistoryStore::LoadHistoryShot(QString file) {
    // A name that passes cannot leave the history folder: no separators, and not "." or "..".
    if (!isHistoryFileName(file)) return Error(QStringLiteral("некорректное имя файла истории"));
    Result<QString> folder = historyDir();
    if (!folder.ok()) return folder.error();
    Result<QByteArray> shot = readWhole(QDir(*folder).filePath(file));
    if (!shot.ok()) return Error::wrap(QStringLiteral("прочитать снимок"), shot.error());
    return base64Of(shot.value());
}

Status HistoryStore::ClearHistory() {
    Result<QString> folder = historyDir();
    if (!folder.ok()) return folder.error();
    Result<QStringList> names = listHistoryFiles(*folder);
    if (!names.ok()) return Error::wrap(QStringLiteral("прочитать историю"), names.error());
    for (const QString& name : names.value()) removeShot(*folder, name);
    return {};
}

}  // namespace quorvane
