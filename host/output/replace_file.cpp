#include "output/replace_file.h"

#include "platform/pending_file.h"

#include <QFileInfo>

namespace quorvane::output {

Status replaceFileWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    if (target.fileName().isEmpty()) return Error(QStringLiteral("no file name in %1").arg(path));
    // Written beside the target (so the rename stays on one file system) under a fresh name;
    // removed again when anything fails.
    Result<platform::PendingFile> pending = platform::PendingFile::write(target.absolutePath(), bytes, false);
    if (!pending.ok()) return pending.error();
    return pending.value().replace(target.absoluteFilePath());
}

}  // namespace quorvane::output
