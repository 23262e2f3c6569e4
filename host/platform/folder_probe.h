#pragma once
// Whether the program may keep its files in a folder: the test the folders "beside the
// executable" pass before they are used, falling back to the user's own folders otherwise.
#include <QString>

namespace quorvane::platform {

/// True when a file can be created in `folder`: the probe file ".qvr_write_test" is created
/// there (0644, an existing one is not truncated), closed and deleted again. An empty path is
/// not writable.
bool dirWritable(const QString& folder);

}  // namespace quorvane::platform
