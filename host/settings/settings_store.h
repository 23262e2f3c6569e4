#pragma once

// The settings file: beside the program, or in the user's settings folder when the program's
// folder takes no new files (an installed copy). The host does not interpret the settings: it
// checks that the text is a JSON object, writes it in the canonical form and reads it back as is.

#include "base/result.h"
#include "platform/paths.h"

#include <QString>

namespace quorvane::settings {

inline constexpr const char* kSettingsFileName = "Quorvane.settings.json";

// The settings file's path: in the executable's folder while a file can be created there,
// else in the user's settings folder; when the user's folder is unknown too, in the
// executable's folder all the same (saves then report the write failure). Without an
// executable folder: the working folder, else the bare name (relative to the current folder).
QString settingsPathFor(const QString& executableFolder, const QString& userFolder, const QString& workingFolder);

// The settings file for these folders (the executable's, the user's settings folder) and the
// current working folder.
QString appSettingsPath(const platform::Paths& paths);
// The same for this process and user.
QString appSettingsPath();

// The most a settings file may hold: a few hundred bytes in practice.
inline constexpr qint64 kMaxSettingsFileBytes = 4 * 1024 * 1024;

// The file's text unchanged; empty when there is no file or it has no bytes. A link the user
// made is followed; only a regular file of at most kMaxSettingsFileBytes is read, and a pipe
// or device at the path fails at once instead of blocking.
// Errors: "read settings failed: %w", "settings file is invalid JSON: %w".
Result<QString> loadSettingsFile(const QString& path);

// Validates the text and writes it in the canonical form, making the file's folder (0700, as
// the user's own folders are made) when it is missing. The new file replaces the entry at the
// path, a link included (never its target); a folder, pipe or device there fails. The
// literal null is accepted and leaves the file as it is. Errors: "empty settings payload",
// "invalid settings JSON: %w", "encode settings failed: %w", "write settings failed: %w".
Status saveSettingsFile(const QString& path, const QString& text);

}  // namespace quorvane::settings
