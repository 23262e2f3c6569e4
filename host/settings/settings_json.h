#pragma once

// The settings file's text: parsing what the page sends or the file holds, and writing it
// in the one canonical form (sorted keys, two-space indentation, no trailing line break).

#include "base/result.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace quorvane::settings {

// Parses settings text. An object gives the object; the literal null gives std::nullopt
// (no settings, nothing to change); anything else (not JSON, blanks only, an array, a
// number, ...) is an error whose text says why.
Result<std::optional<QJsonObject>> parseSettingsObject(const QByteArray& utf8);

// The canonical file form: keys sorted by their UTF-8 bytes at every level, two-space
// indentation, "<", ">" and "&" in texts written as \u003c, \u003e and \u0026, numbers in
// their shortest form (0.9, 1, 1e+21), no line break at the end.
Result<QByteArray> encodeSettings(const QJsonObject& object);

}  // namespace quorvane::settings
