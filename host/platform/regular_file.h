#pragma once
// Reading a file the user named (settings, a picture to open): only a regular file, of at most
// a given size, and never waiting on a pipe or a device put where a file was expected.
#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane::platform {

/// Refuses whatever the descriptor is but a regular file ("is a folder", "not a regular
/// file"); its size in `size` when asked.
Status regularFile(int fd, qint64* size);

/// The bytes of the regular file at `path`, a link the user made followed; nothing when no file
/// is there (none, a dangling or looping link, a path through a file). Larger than `maxBytes`
/// fails with "larger than N MiB", checked before reading and again while reading (the file may
/// grow); other failures are the system's text.
Result<std::optional<QByteArray>> readRegularFile(const QString& path, qint64 maxBytes);

/// Writes all of `bytes` to `fd`, going on after an interrupted or short write; the error is
/// the system's text.
Status writeAll(int fd, const QByteArray& bytes);

/// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    ~Descriptor();
};

}  // namespace quorvane::platform
