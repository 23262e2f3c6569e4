#include "history/thumbnail_queue.h"

#include "history/history_folder.h"
#include "platform/pending_file.h"
#include "history/thumbnail.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace quorvane::history {

bool writeHistoryThumb(const QString& folder, const QString& name, const QByteArray& shot) {
    const QByteArray png = makeThumbnail(shot);
    if (png.isEmpty()) return false;
    // Written whole and then renamed, so a listing reading it meanwhile never gets a part.
    Result<platform::PendingFile> pending = platform::PendingFile::write(thumbFolder(folder), png, false);
    if (!pending.ok()) return false;
    const QString target = thumbPath(folder, name);
    if (!pending.value().replace(target).ok()) return false;
    // The shot may have been pruned or cleared while its thumbnail was made; removal takes
    // the shot first, so either it removed this thumbnail too or the shot is seen gone here.
    if (!QFile::exists(QDir(folder).filePath(name))) {
        ::unlink(QFile::encodeName(target).constData());
        return false;
    }
    return true;
}

ThumbnailQueue::~ThumbnailQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ThumbnailQueue::post(QString folder, QString name, QByteArray shot) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back({std::move(folder), std::move(name), std::move(shot)});
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void ThumbnailQueue::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void ThumbnailQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        writeHistoryThumb(job.folder, job.name, job.shot);
        job = {};  // the shot's bytes go before the next one is taken
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

}  // namespace quorvane::history
