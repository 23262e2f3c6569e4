#pragma once
// Where the program may keep its files: the write probe the folders "beside the executable"
// pass before they are used, the choice between that folder and the user's own, and making
// a folder with its missing parents.
#include "base/result.h"

#include <QString>

#include <sys/types.h>

namespace quorvane::platform {

/// True when a file can be created in `folder`: the probe file ".qvr_write_test" is created
/// there (0644, an existing one is not truncated), closed and deleted again. An empty path is
/// not writable.
bool dirWritable(const QString& folder);

/// The folder a store of the program (the settings file, the history) lives in:
/// `programFolder` while a file can be created there (a copy unpacked somewhere, the build
/// folder), else `userFolder` (an installed copy in a folder only root may write). Empty when
/// the program's folder is not writable and the user's folder is unknown.
QString storeFolder(const QString& programFolder, const QString& userFolder);

/// Makes the folder and any missing parents with `mode` (less the umask). The error is the
/// system's text.
Status makeFolderPath(const QString& path, mode_t mode = 0755);

}  // namespace quorvane::platform
