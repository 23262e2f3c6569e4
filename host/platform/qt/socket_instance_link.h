#pragma once
// The running copy without a session bus: a local socket in a folder only this user can
// enter. Whoever holds the lock file beside it is the running copy; the kernel lets go of
// the lock when that process ends, however it ends, so a socket a crashed copy left behind
// is known to be stale and is replaced by the next start.
#include "platform/instance_link.h"

#include <QString>

#include <memory>
#include <sys/types.h>

namespace quorvane::platform {

inline constexpr const char* kInstanceSocketName = "instance";
inline constexpr const char* kInstanceLockName = "instance.lock";

// How long the two sides wait for each other, and how much the running copy lets in.
struct SocketLinkLimits {
    // forward(): the running copy may have taken the lock but not be listening yet, so
    // refused connections are tried again for this long.
    int connectMs = 3000;
    // forward(): from the request written to the answer read.
    int answerMs = 10000;
    // The running copy: from a connection's arrival to its request read whole, after which
    // the connection is closed; a silent or dripping caller is cut off then.
    int stayMs = 5000;
    // The running copy: connections open at one time; more are closed at once.
    int maxConnections = 8;
};

// The folder the socket lives in: quorvane in the session's runtime folder when
// `runtimeFolder` is an absolute path, else quorvane-<uid> under `tempFolder`.
QString instanceSocketFolder(const QString& runtimeFolder, const QString& tempFolder, uid_t uid);

// Makes `folder` (mode 0700) unless it is there, then trusts it only if it is a real folder
// (not a link to one), belongs to `owner` and gives group and others no access at all. The
// error says which of these failed.
Status usePrivateFolder(const QString& folder, uid_t owner);

// The link through `folder`/instance (checked with usePrivateFolder before each use).
std::unique_ptr<InstanceLink> makeSocketInstanceLink(const QString& folder, SocketLinkLimits limits = {});

}  // namespace quorvane::platform
