#pragma once

#include "base/operation.h"

#include <QString>

namespace quorvane {

// The script injected into the page at document creation, before the page's own script:
// Qt's web-channel client (kept private to the script) and the bootstrap that installs
// window.App (one async function per operation of `table`) and window.hostShell.
QString pageScript(const OperationTable& table);

// The name under which the bridge object is published on the channel.
inline constexpr const char* kBridgeObjectName = "quorvaneBridge";

}  // namespace quorvane
