#pragma once

// The settings file beside the program. The host does not interpret the settings: it checks
// that the text is a JSON object, writes it in the canonical form and reads it back as is.

#include "base/result.h"

#include <QString>

namespace quorvane::settings {

inline constexpr const char* kSettingsFileName = "Quorvane.settings.json";

// The settings file's path for an executable path and a working folder: beside the
// executable, else in the working folder, else the bare name (relative to the current
// folder).
QString settingsPathFor(const QString& executablePath, const QString& workingFolder);

// The settings file of this process (the running executable's folder).
QString appSettingsPath();

// The file's text unchanged; empty when there is no file or it has no bytes.
// Errors: "read settings failed: %w", "settings file is invalid JSON: %w".
Result<QString> loadSettingsFile(const QString& path);

// Validates the text and writes it in the canonical form. The literal null is accepted and
// leaves the file as it is. Errors: "empty settings payload", "invalid settings JSON: %w",
// "encode settings failed: %w", "write settings failed: %w".
Status saveSettingsFile(const QString& path, const QString& text);

}  // namespace quorvane::settings
