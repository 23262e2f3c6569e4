#pragma once

#include "base/operation.h"

#include <QString>

namespace quorvane {

// The script injected into the page at document creation, before the page's own script:
// Qt's web-channel client (kept private to the script) and the bootstrap that installs
// window.App (one async function per operation of `table`) and window.hostShell. It installs
// them only in a document whose address has the scheme `scheme` (without the colon) and the
// host `host`, the page's own: anything else the view may hold for a moment (about:blank) is
// given nothing.
QString pageScript(const OperationTable& table, const QString& scheme, const QString& host);

// The name under which the bridge object is published on the channel.
inline constexpr const char* kBridgeObjectName = "quorvaneBridge";

}  // namespace quorvane
