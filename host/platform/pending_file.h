#pragma once
// A new file written whole under a temporary name, then given its final name in one step:
// nobody ever sees a partly written file under the final name, not even after a crash.
#include "base/result.h"

#include <QByteArray>
#include <QString>

namespace quorvane::platform {

class PendingFile {
public:
    /// How many counted names the free-name search tries after the plain one.
    static constexpr int kMaxCounter = 9999;

    /// How old a pending file must be before a later write takes it for one an interrupted
    /// write left behind.
    static constexpr int kStaleSeconds = 60;

    /// Writes `bytes` to a new hidden file in `folder` (mode 0644), first removing the stale
    /// pending files earlier writes left there (see removeStale). With `durable` the bytes
    /// reach the disk before write() returns, so a final name never shows a file the system
    /// lost in a power cut. The error is the system's text.
    static Result<PendingFile> write(const QString& folder, const QByteArray& bytes, bool durable);

    /// Removes from `folder` the pending files an interrupted write left: regular files named
    /// exactly as write() names them, last changed kStaleSeconds or more ago. Nothing else is
    /// touched (no other name, no link, nothing newer: a write in progress elsewhere). Quietly
    /// does nothing where the folder cannot be read.
    static void removeStale(const QString& folder);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    ~PendingFile();  // removes the file unless it was given its final name

    /// Gives the file the first free name of folder + stem + extension, then
    /// folder + stem + "_1" + extension, "_2" and so on. A name is taken only if nothing is
    /// there at that instant (the move never replaces), so two files placed at once both
    /// keep their bytes. Returns the path taken; fails with the system's text, or when no
    /// counter up to kMaxCounter is free.
    Result<QString> placeUnder(const QString& stem, const QString& extension);

    /// Gives the file the name `path` in the same folder, replacing whatever is there.
    Status replace(const QString& path);

    const QString& path() const { return path_; }

private:
    PendingFile(QString folder, QString path) : folder_(std::move(folder)), path_(std::move(path)) {}

    QString folder_;
    QString path_;  // empty once the file has its final name
};

}  // namespace quorvane::platform
