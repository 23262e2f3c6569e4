#pragma once
// Makes the thumbnails of new shots on a thread of its own, so that adding a shot returns as
// soon as the shot itself is stored. A thumbnail still missing when the history is listed
// (the program ended first, or the picture could not be decoded) is made by the listing.
#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorvane::history {

/// Writes the thumbnail of shot `name` (its bytes `shot`) into the history folder's "thumbs".
/// False when no thumbnail came of it; nothing is reported further.
bool writeHistoryThumb(const QString& folder, const QString& name, const QByteArray& shot);

class ThumbnailQueue {
public:
    ThumbnailQueue() = default;
    ThumbnailQueue(const ThumbnailQueue&) = delete;
    ThumbnailQueue& operator=(const ThumbnailQueue&) = delete;
    /// Thumbnails not begun are dropped (a later listing makes them); one being made is
    /// finished first.
    ~ThumbnailQueue();

    /// Queues the thumbnail of a shot just stored. Any thread.
    void post(QString folder, QString name, QByteArray shot);
    /// Returns once every thumbnail queued before the call is written (or given up).
    void waitIdle();

private:
    struct Job {
        QString folder;
        QString name;
        QByteArray shot;
    };

    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;  // started with the first job
};

}  // namespace quorvane::history
