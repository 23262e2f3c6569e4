// Which way in the running copy has: the session bus where the session has one (desktops,
// launchers and scripts find it there), else the local socket.
#include "platform/instance_link.h"
#include "platform/qt/dbus_instance_link.h"
#include "platform/qt/socket_instance_link.h"

#include <QDBusConnection>
#include <QDir>

#include <unistd.h>

namespace quorvane::platform {

std::unique_ptr<InstanceLink> makeInstanceLink() {
    if (QDBusConnection::sessionBus().isConnected()) return makeDBusInstanceLink();
    return makeSocketInstanceLink(instanceSocketFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), ::getuid()));
}

}  // namespace quorvane::platform
