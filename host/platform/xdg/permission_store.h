#pragma once
// The desktop's permission store (org.freedesktop.impl.portal.PermissionStore), where the
// screenshot portal keeps the user's answer to "may programs take screenshots?". Unsandboxed
// programs share one entry, the one of app id "".
#include "base/result.h"
#include "platform/screen_permission.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvane::platform {

/// The answer kept for unsandboxed programs in the screenshot table's entry `permissions`
/// (app id → its permission words, as the store's Lookup gives them).
StoredAnswer screenshotAnswerIn(const QMap<QString, QStringList>& permissions);

/// The answer kept now; Unknown when the store does not answer within `timeoutMs`.
StoredAnswer storedScreenshotAnswer(int timeoutMs = 1000);

/// Deletes the answer kept for unsandboxed programs; nothing kept is no error.
Status forgetScreenshotAnswer(int timeoutMs = 2000);

}  // namespace quorvane::platform
