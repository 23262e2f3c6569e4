#pragma once
// Writing a file so that readers see either its old content or the new one, never a part.
#include "base/result.h"

#include <QByteArray>
#include <QString>

namespace quorvane::output {

/// Writes `bytes` to a new file in `path`'s folder (mode 0644) and then renames it over
/// `path`. Whatever is at `path` is replaced as a directory entry: a link there is replaced,
/// never followed. On failure `path` is as it was and the new file is gone. The error is
/// the system's text.
Status replaceFileWhole(const QString& path, const QByteArray& bytes);

}  // namespace quorvane::output
