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

/// True when `programFolder` is the bin folder of an installation (`make install`, the
/// Debian package): its prefix holds the program's AppStream file, share/metainfo/<kMetainfoName>.
bool installedCopy(const QString& programFolder);
inline constexpr const char* kMetainfoName = "app.quorvane.Quorvane.metainfo.xml";

/// The folder a store of the program (the settings file, the history) lives in:
/// `programFolder` while a file can be created there (a copy unpacked somewhere, the build
/// folder), else `userFolder`. An installed copy always uses `userFolder`, even for root, who
/// could write into /usr/bin. Empty when the program's folder is not used and the user's
/// folder is unknown.
QString storeFolder(const QString& programFolder, const QString& userFolder);

/// Makes the folder and any missing parents with `mode` (less the umask). The error is the
/// system's text.
Status makeFolderPath(const QString& path, mode_t mode = 0755);

}  // namespace quorvane::platform
