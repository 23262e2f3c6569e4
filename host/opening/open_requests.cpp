/*
 * Keeps one pending list of paths behind a mutex: adding overwrites it, taking empties it and
 * turns each path into base64 or an error text.
 */
#include "opening/open_requests.h"

#include "platform/regular_file.h"

#include <cerrno>
#include <utility>

namespace quorvane {

void OpenRequests::add(QStringList files) {
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
}

Result<std::vector<OpenedPicture>> OpenRequests::TakeOpenedPictures() {
    QStringList files;
    {
        // Held only for the swap, so add() does not wait for the file reads below.
        std::lock_guard lock(mutex_);
        files = std::exchange(files_, {});
    }
    std::vector<OpenedPicture> out;
    for (const QString& file : files) {
        OpenedPicture opened{file, {}, {}};
        Result<std::optional<QByteArray>> read = platform::readRegularFile(file, kMaxPictureBytes);
        // A failure fills only its own entry and the loop goes on; a read that succeeds without a
        // value counts as ENOENT.
        if (!read.ok()) opened.error = Error::wrap(QStringLiteral("read picture failed"), read.error()).text();
        else if (!read.value()) opened.error = Error::wrap(QStringLiteral("read picture failed"), systemError(ENOENT)).text();
        else opened.picture = QString::fromLatin1(read.value()->toBase64());
        out.push_back(std::move(opened));
    }
    return out;
}

}  // namespace quorvane
